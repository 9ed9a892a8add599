#include "cli/cli_options.h"

#include "common/text.h"
#include "engine/batch_plan.h"
#include "tasks/file_expansion.h"

namespace lx::cli {

namespace {

bool is_help(const QString& a) {
    return a == QLatin1String("--help") || a == QLatin1String("-h");
}
bool is_version(const QString& a) {
    return a == QLatin1String("--version");
}

// More Tesseract runs than this only fight over memory and disk.
constexpr int kMaxJobs = 64;

// Options each command accepts; those in `valued` take a value.
struct OptionSet {
    QStringList flags;
    QStringList valued;
};

// The options of both batch commands for many machines: sharding, resuming, the report.
void add_batch_options(OptionSet& set) {
    set.flags << QStringLiteral("--skip-done") << QStringLiteral("--null");
    set.valued << QStringLiteral("--shard") << QStringLiteral("--files-from")
               << QStringLiteral("--report");
}

OptionSet command_options(Command command) {
    switch (command) {
        case Command::Convert:
            return {{QStringLiteral("--force-ocr"), QStringLiteral("--extract-images"),
                     QStringLiteral("--keep-folders")},
                    {QStringLiteral("--to"), QStringLiteral("--out"), QStringLiteral("--lang"),
                     QStringLiteral("--dpi"), QStringLiteral("--jobs"),
                     QStringLiteral("--pdf-layout"), QStringLiteral("--engine")}};
        case Command::Summary:
            return {};
        case Command::Ocr:
            return {{QStringLiteral("--merge"), QStringLiteral("--keep-folders")},
                    {QStringLiteral("--to"), QStringLiteral("--out"), QStringLiteral("--lang"),
                     QStringLiteral("--jobs"), QStringLiteral("--engine")}};
        default:
            return {};
    }
}

OptionSet options_of(Command command) {
    OptionSet set = command_options(command);
    if (command == Command::Convert || command == Command::Ocr) add_batch_options(set);
    return set;
}

// "K/N" with 0 <= K < N.
Shard read_shard(const QString& value) {
    const QStringList parts = trim_ws(value).split(QLatin1Char('/'));
    bool ok_k = false;
    bool ok_n = false;
    const int k = parts.size() == 2 ? parts[0].toInt(&ok_k) : -1;
    const int n = parts.size() == 2 ? parts[1].toInt(&ok_n) : 0;
    if (!ok_k || !ok_n || n < 1 || k < 0 || k >= n) {
        throw UsageError(
            QStringLiteral("--shard needs K/N with 0 <= K < N (0/4 ... 3/4), not \"%1\"")
                .arg(value));
    }
    return {k, n};
}

QString command_name(Command command) {
    switch (command) {
        case Command::Convert:
            return QStringLiteral("convert");
        case Command::Ocr:
            return QStringLiteral("ocr");
        case Command::Tools:
            return QStringLiteral("tools");
        case Command::Summary:
            return QStringLiteral("summary");
        default:
            return {};
    }
}

Command read_command(const QString& word) {
    if (word == QLatin1String("convert")) return Command::Convert;
    if (word == QLatin1String("ocr")) return Command::Ocr;
    if (word == QLatin1String("tools")) return Command::Tools;
    if (word == QLatin1String("summary")) return Command::Summary;
    if (word.startsWith(QLatin1Char('-')))
        throw UsageError(QStringLiteral("unknown option %1").arg(word));
    throw UsageError(QStringLiteral("unknown command \"%1\"").arg(word));
}

void apply_option(CliOptions& o, const QString& name, const QString& value) {
    if (name == QLatin1String("--force-ocr")) {
        o.force_ocr = true;
    } else if (name == QLatin1String("--extract-images")) {
        o.extract_images = true;
    } else if (name == QLatin1String("--merge")) {
        o.merge = true;
    } else if (name == QLatin1String("--keep-folders")) {
        o.keep_folders = true;
    } else if (name == QLatin1String("--pdf-layout")) {
        const QString layout = trim_ws(value).toLower();
        if (layout != QLatin1String("keep") && layout != QLatin1String("text")) {
            throw UsageError(
                QStringLiteral("--pdf-layout must be keep or text, not \"%1\"").arg(value));
        }
        o.keep_layout = layout == QLatin1String("keep");
    } else if (name == QLatin1String("--to") && o.command == Command::Ocr) {
        o.target = trim_ws(value).toLower();
        if (o.target != QLatin1String("txt") && o.target != QLatin1String("pdf")) {
            throw UsageError(QStringLiteral("ocr --to must be txt or pdf, not \"%1\"").arg(value));
        }
    } else if (name == QLatin1String("--to")) {
        o.target = trim_ws(value).toLower();
        if (o.target != QLatin1String("txt") && o.target != QLatin1String("docx") &&
            o.target != QLatin1String("pdf")) {
            throw UsageError(
                QStringLiteral("--to must be txt, docx or pdf, not \"%1\"").arg(value));
        }
    } else if (name == QLatin1String("--out")) {
        o.out = trim_ws(value);
        if (o.out->isEmpty()) throw UsageError(QStringLiteral("--out needs a folder"));
    } else if (name == QLatin1String("--lang")) {
        o.lang = value;
    } else if (name == QLatin1String("--engine")) {
        const std::optional<OcrEngine> engine = parse_ocr_engine(value);
        if (!engine) {
            throw UsageError(
                QStringLiteral("--engine must be auto, paddle or tesseract, not \"%1\"")
                    .arg(value));
        }
        o.engine = *engine;
    } else if (name == QLatin1String("--dpi")) {
        // Read by the window's rule (choose_dpi): a value it cannot use as it stands is
        // replaced by the nearest usable one, with a [WARN] line.
        o.dpi_text = value;
    } else if (name == QLatin1String("--jobs")) {
        bool ok = false;
        const int jobs = trim_ws(value).toInt(&ok);
        if (!ok || jobs < 1 || jobs > kMaxJobs) {
            throw UsageError(QStringLiteral("--jobs needs a whole number from 1 to %1, not \"%2\"")
                                 .arg(kMaxJobs)
                                 .arg(value));
        }
        o.jobs = jobs;
    } else if (name == QLatin1String("--shard")) {
        o.shard = read_shard(value);
    } else if (name == QLatin1String("--files-from")) {
        if (value.isEmpty()) throw UsageError(QStringLiteral("--files-from needs a file"));
        o.files_from = value;
    } else if (name == QLatin1String("--null")) {
        o.null_separated = true;
    } else if (name == QLatin1String("--skip-done")) {
        o.skip_done = true;
    } else if (name == QLatin1String("--report")) {
        if (value.isEmpty()) throw UsageError(QStringLiteral("--report needs a file"));
        o.report = value;
    }
}

// Checks that hold once the whole line is read.
void check_complete(const CliOptions& o) {
    switch (o.command) {
        case Command::Convert:
            if (o.target.isEmpty())
                throw UsageError(QStringLiteral("convert needs --to txt|docx|pdf"));
            if (o.extract_images && o.target != QLatin1String("txt")) {
                throw UsageError(QStringLiteral("--extract-images works only with --to txt"));
            }
            if (o.keep_layout && o.target != QLatin1String("pdf")) {
                throw UsageError(QStringLiteral("--pdf-layout works only with --to pdf"));
            }
            [[fallthrough]];
        case Command::Ocr:
            if (o.merge && o.target != QLatin1String("pdf")) {
                throw UsageError(QStringLiteral("--merge works only with ocr --to pdf"));
            }
            // One merged PDF is one output: it cannot be split between machines or resumed.
            if (o.merge && (o.shard || o.skip_done)) {
                throw UsageError(
                    QStringLiteral("--shard and --skip-done do not work with --merge"));
            }
            if (o.null_separated && o.files_from.isEmpty()) {
                throw UsageError(QStringLiteral("--null works only with --files-from"));
            }
            if (o.paths.isEmpty() && o.files_from.isEmpty()) {
                throw UsageError(QStringLiteral("%1 needs at least one file or folder")
                                     .arg(command_name(o.command)));
            }
            break;
        case Command::Tools:
            if (!o.paths.isEmpty()) {
                throw UsageError(
                    QStringLiteral("tools takes no arguments, got \"%1\"").arg(o.paths.first()));
            }
            break;
        case Command::Summary:
            if (o.paths.isEmpty()) throw UsageError(QStringLiteral("summary needs report files"));
            break;
        default:
            break;
    }
}

}  // namespace

CliOptions parse_cli_options(const QStringList& args) {
    CliOptions o;
    for (const QString& a : args) {
        if (a == QLatin1String("--")) break;
        if (is_help(a)) return o;  // Command::Help
        if (is_version(a)) {
            o.command = Command::Version;
            return o;
        }
    }
    if (args.isEmpty()) throw UsageError(QStringLiteral("no command given"));

    o.command = read_command(args.first());
    const OptionSet known = options_of(o.command);
    bool options_ended = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (options_ended || !a.startsWith(QLatin1String("--"))) {
            // A lone "-" or "-x" is taken as a path too: file names may start with a dash.
            o.paths << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            options_ended = true;
            continue;
        }
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? a : a.left(eq);
        if (known.flags.contains(name)) {
            if (eq >= 0) throw UsageError(QStringLiteral("%1 takes no value").arg(name));
            apply_option(o, name, {});
        } else if (known.valued.contains(name)) {
            QString value;
            if (eq >= 0) {
                value = a.mid(eq + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                throw UsageError(QStringLiteral("%1 needs a value").arg(name));
            }
            apply_option(o, name, value);
        } else {
            throw UsageError(
                QStringLiteral("unknown option %1 for %2").arg(name, command_name(o.command)));
        }
    }
    check_complete(o);
    return o;
}

QString usage_text() {
    return QStringLiteral(
        "Usage:\n"
        "  lanxu-docconv-cli convert --to txt|docx|pdf [--out DIR] [--lang LANG] [--dpi N]\n"
        "                            [--force-ocr] [--extract-images] [--keep-folders]\n"
        "                            [--pdf-layout keep|text] [--jobs N]\n"
        "                            [--engine auto|paddle|tesseract] PATH...\n"
        "  lanxu-docconv-cli ocr [--to txt|pdf [--merge]] [--out DIR] [--lang LANG] [--jobs N]\n"
        "                        [--engine auto|paddle|tesseract] [--keep-folders] PATH...\n"
        "      both also: [--shard K/N] [--files-from LIST [--null]] [--skip-done]\n"
        "                 [--report FILE]\n"
        "  lanxu-docconv-cli summary REPORT...\n"
        "  lanxu-docconv-cli tools\n"
        "  lanxu-docconv-cli --help | --version\n"
        "\n"
        "convert   converts PDF, DOCX, DOC and TXT files; folders are searched recursively.\n"
        "          Default output folder: 转换输出_{FORMAT} beside the files.\n"
        "          --lang   OCR language for scanned PDFs (default 中文)\n"
        "          --dpi    page resolution for OCR, 72 to 1200 (default 200)\n"
        "          --force-ocr       OCR every PDF, even one with a text layer\n"
        "          --to pdf turns a PDF whose pages lack a text layer (or any PDF with\n"
        "          --force-ocr) into a searchable PDF that looks the same; other PDFs are\n"
        "          skipped\n"
        "          --extract-images  with --to txt, also save the pictures of Word files\n"
        "          --pdf-layout keep|text  with --to pdf, Word files (DOCX, DOC) through\n"
        "                    LibreOffice's PDF export, as they look (keep, the default\n"
        "                    where LibreOffice is found), or their text laid out (text)\n"
        "          --jobs   pages recognised at once (default: one per core, at most 8)\n"
        "          --engine auto|paddle|tesseract  the recogniser: auto (the default) reads\n"
        "                    Chinese with PaddleOCR (PP-OCRv4) when its models are installed\n"
        "                    and everything else with Tesseract\n"
        "          --keep-folders    files found in a folder go to the same subfolders of\n"
        "                    the output folder (一月/报告.docx -> 输出/一月/报告.txt)\n"
        "ocr       writes the text of PNG, JPEG, BMP, TIFF and WebP images as TXT files.\n"
        "          Default output folder: %1 beside the images.\n"
        "          --to pdf  a searchable PDF per image (the image with its text invisible\n"
        "                    over it) instead of a TXT file\n"
        "          --merge   with --to pdf, all images in one PDF, 图片OCR合并.pdf, in order\n"
        "          --lang   OCR language (default 中文（简体+英文）; also eng, chi_sim+eng ...)\n"
        "          --jobs   images recognised at once (default: one per core, at most 8)\n"
        "          --engine auto|paddle|tesseract  as for convert\n"
        "convert and ocr, for batches shared between machines (docs/scaling.md):\n"
        "          --shard K/N  only the K-th of N parts of the files (K from 0 to N-1); a\n"
        "                    file's part follows from its path relative to the folder it\n"
        "                    was found in, so it is the same on every machine and run\n"
        "          --files-from LIST  also the paths in LIST, one a line (\"-\": standard\n"
        "                    input); --null: separated by NUL characters instead\n"
        "          --skip-done  skip a file whose output already exists under the name\n"
        "                    the batch gives it (a killed batch run again resumes)\n"
        "          --report FILE  append one JSON line per file as it ends: source,\n"
        "                    output, outcome (done, skipped, failed, cut), pages,\n"
        "                    ocr_engine, seconds, message\n"
        "summary   merges the report files of the parts into the final status line; exit\n"
        "          status 1 when a file failed.\n"
        "tools     shows where Tesseract, its language data, Poppler, LibreOffice and the\n"
        "          PaddleOCR models were found.\n"
        "\n"
        "Log lines go to standard output, ending with the final status; progress goes to\n"
        "standard error. Exit status: 0 all files done, 1 some file failed, 2 usage error,\n"
        "130 interrupted (Ctrl-C stops at once: the recognitions in flight are cancelled and\n"
        "what the file in hand has read is saved as {name}（未完成）; a second Ctrl-C ends at\n"
        "once).\n")
        .arg(output_folder_names().images_txt);
}

}  // namespace lx::cli
