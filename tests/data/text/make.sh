#!/usr/bin/env bash
# Makes the encoded text fixtures from the UTF-8 samples beside this script with iconv.
set -euo pipefail
cd "$(dirname "$0")"
simplified=simplified.utf8.txt   # 第一条 … with ASCII digits and CR LF line ends
traditional=traditional.utf8.txt # 臺灣 … in traditional characters
iconv -f UTF-8 -t GBK "$simplified" > gbk.txt
cat "$simplified" gb18030-extra.utf8.txt | iconv -f UTF-8 -t GB18030 > gb18030.txt  # four-byte characters
{ printf '\xef\xbb\xbf'; cat "$simplified"; } > utf8-bom.txt
iconv -f UTF-8 -t UTF-16LE "$simplified" > utf16le.txt
iconv -f UTF-8 -t UTF-16BE "$simplified" > utf16be.txt
{ printf '\xff\xfe'; cat utf16le.txt; } > utf16le-bom.txt
{ printf '\xfe\xff'; cat utf16be.txt; } > utf16be-bom.txt
{ printf '\xff\xfe\x00\x00'; iconv -f UTF-8 -t UTF-32LE "$simplified"; } > utf32le-bom.txt
{ printf '\x00\x00\xfe\xff'; iconv -f UTF-8 -t UTF-32BE "$simplified"; } > utf32be-bom.txt
iconv -f UTF-8 -t BIG5 "$traditional" > big5.txt
