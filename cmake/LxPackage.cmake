# A Debian package of the installed files (scripts/package.sh): the libraries it links are
# found by dpkg-shlibdeps; the programs it runs are named here.
set(CPACK_PACKAGE_NAME lanxu-docconv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "batch converter of PDF, Word and text files, with OCR (岚序文档格式互转工具)")
set(CPACK_PACKAGE_DESCRIPTION
    "Converts piles of PDF, Word (DOCX, DOC) and text files to txt, docx or pdf, and reads\n\
scanned PDFs and photos by OCR: Chinese with PaddleOCR's PP-OCRv4 models (included), run\n\
inside the program by OpenCV, other languages with Tesseract. A window for the desktop and\n\
lanxu-docconv-cli for scripts. DOC files go through LibreOffice when it is installed.")
set(CPACK_PACKAGE_CONTACT "lanxu-docconv maintainers <maintainers@users.noreply.c-seed-50ba90b5.example>")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # lanxu-docconv_{version}_{arch}.deb
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LX_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's xcb and offscreen platform plugins come with libqt6gui6, which the libraries bring
# (ICU's libicu72 as well). fonts-noto-cjk: LibreOffice's PDF export of Chinese documents
# (宋体, 黑体) needs real glyphs; it and the fonts after it are also the PDF text writer's
# fallbacks for Hangul, Arabic, Thai, emoji and CJK Extension B.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "tesseract-ocr, tesseract-ocr-chi-sim, tesseract-ocr-eng, poppler-utils, poppler-data, fonts-wqy-zenhei, fonts-noto-cjk, fonts-dejavu-core, fonts-tlwg-garuda-ttf, fonts-symbola, fonts-hanazono")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libreoffice-writer | libreoffice-writer-nogui, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
