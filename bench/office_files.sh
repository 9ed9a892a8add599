# Sourced by doc.sh and docx_pdf.sh.
# office_bench_setup FORMAT [BUILD_DIR] checks the tools, sets root, build, cli, bench, work (a new
# folder removed on exit), files (the documents made) and ms_now.
office_bench_setup() {
    local format=$1
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    build=${2:-$root/build}
    [[ -n $build ]] || build=$root/build
    cli=$build/src/cli/lanxu-docconv-cli
    bench=$build/bench/office_bench
    command -v soffice >/dev/null || { echo "missing: soffice" >&2; exit 1; }
    local exe
    for exe in "$cli" "$bench"; do
        [[ -x $exe ]] || { echo "missing: $exe (build first)" >&2; exit 1; }
    done
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # The session's kept profiles in a cache folder of the bench's own.
    export XDG_CACHE_HOME=$work/cache
    make_office_files "$format" "$work/in"
    files=("$work"/in/*."$format")
    echo "files: ${#files[@]} ${format^^}, $(du -sk "$work/in" | cut -f1) KB (made by LibreOffice)"
}

ms_now() { date +%s%3N; }

# make_office_files FORMAT DIR writes 24 documents in
# FORMAT (doc or docx), made by LibreOffice (with a profile of its own, removed after) from
# varied sources: the flat ODF fixtures (tables, pictures, notes, lists, a layout with a
# table and a picture), the Word corpus, and generated Chinese and English reports of 1 to 40
# pages.
make_office_files() {
    local format=$1 dir=$2 root src
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    src=$(mktemp -d)
    cp "$root"/tests/data/docx/*.fodt "$root"/tests/data/corpus/docx/*.docx "$src"/
    local i
    for i in 1 2 3; do
        awk -v n=$((i * i * 150)) -v seed="$i" 'BEGIN {
            srand(seed);
            split("报告 会议 部门 预算 项目 计划 年度 总结 工作 人员 安排 通知 文件 管理 系统 数据 分析 市场 技术 发展", w, " ");
            for (p = 1; p <= n; p++) {
                line = "第" p "条：";
                for (k = 0; k < 10 + int(rand() * 40); k++) line = line w[1 + int(rand() * 20)];
                print line "。";
            }
        }' > "$src/zh_report_$i.txt"
        awk -v n=$((i * i * 150)) -v seed="$((i + 10))" 'BEGIN {
            srand(seed);
            split("the annual report meeting office budget project plan department summary staff notice system data market growth", w, " ");
            for (p = 1; p <= n; p++) {
                line = "Item " p ":";
                for (k = 0; k < 10 + int(rand() * 40); k++) line = line " " w[1 + int(rand() * 20)];
                print line ".";
            }
        }' > "$src/en_report_$i.txt"
    done
    local filter="doc:MS Word 97"
    [[ $format == docx ]] && filter="docx:MS Word 2007 XML"
    mkdir -p "$dir"
    soffice -env:UserInstallation="file://$src/profile" --headless --convert-to "$filter" \
        --outdir "$dir" "$src"/*.fodt "$src"/*.docx "$src"/*.txt >/dev/null 2>&1
    rm -rf "$src"
}
