#include "formats/pdf/pdf_text_layers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <map>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>
#include <vector>

#include "common/errors.h"
#include "formats/pdf/qpdf_flate.h"

namespace lx {

namespace {

std::unique_ptr<QPDF> open_pdf(const QString& path) {
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    try {
        pdf->processFile(file_name_for_qpdf(path).c_str());
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("无法读取 PDF %1：%2")
                        .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())));
    }
    return pdf;
}

void write_pdf(QPDF& pdf, const QString& out_path) {
    try {
        write_qpdf_file(pdf, out_path, [&pdf](QPDFWriter& writer) {
            // Streams are written as they are: the page images are never decoded or recompressed.
            writer.setStreamDataMode(qpdf_s_preserve);
            if (!pdf.isEncrypted()) writer.setDeterministicID(true);
        });
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("无法写入 PDF %1：%2")
                        .arg(QDir::toNativeSeparators(out_path), QString::fromUtf8(e.what())));
    }
}

// A stream stored without a filter, compressed: a layer costs less than the page picture under
// it only compressed.
void compress(QPDFObjectHandle stream) {
    if (!stream.isStream() || !stream.getDict().getKey("/Filter").isNull()) return;
    const std::shared_ptr<Buffer> data = stream.getStreamData();
    set_flate_stream_data(stream, reinterpret_cast<const char*>(data->getBuffer()), data->getSize(),
                          9);
}

// Compresses the streams of a font and of what it refers to.
void compress_font(QPDFObjectHandle object, int depth) {
    if (depth > 8) return;
    if (object.isStream()) {
        compress(object);
        return;
    }
    if (object.isDictionary()) {
        for (const std::string& key : object.getKeys()) {
            if (key != "/Parent") compress_font(object.getKey(key), depth + 1);
        }
    } else if (object.isArray()) {
        for (const QPDFObjectHandle& item : object.aitems()) compress_font(item, depth + 1);
    }
}

// A digest of an object and everything it refers to, to find fonts stored twice.
void fingerprint(QPDFObjectHandle object, QCryptographicHash& hash, int depth) {
    if (depth > 16) return;
    if (object.isStream()) {
        hash.addData("stream");
        fingerprint(object.getDict(), hash, depth + 1);
        const std::shared_ptr<Buffer> raw = object.getRawStreamData();
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(raw->getBuffer()),
                                    static_cast<qsizetype>(raw->getSize())));
    } else if (object.isDictionary()) {
        hash.addData("<<");
        for (const std::string& key : object.getKeys()) {
            hash.addData(QByteArrayView(key.data(), static_cast<qsizetype>(key.size())));
            fingerprint(object.getKey(key), hash, depth + 1);
        }
        hash.addData(">>");
    } else if (object.isArray()) {
        hash.addData("[");
        for (const QPDFObjectHandle& item : object.aitems()) fingerprint(item, hash, depth + 1);
        hash.addData("]");
    } else {
        const std::string text = object.unparse();
        hash.addData(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    }
}

// Replaces each font of the resources by an equal one met before, so that the glyphless font,
// embedded again in every page's layer, is stored once.
class SharedFonts {
public:
    void share(QPDFObjectHandle resources) {
        if (!resources.isDictionary()) return;
        QPDFObjectHandle fonts = resources.getKey("/Font");
        if (!fonts.isDictionary()) return;
        QPDFObjectHandle shared = fonts.shallowCopy();
        for (const std::string& key : fonts.getKeys()) {
            QPDFObjectHandle font = fonts.getKey(key);
            if (!font.isIndirect()) continue;
            QCryptographicHash hash(QCryptographicHash::Sha256);
            fingerprint(font, hash, 0);
            const auto [it, added] = seen_.try_emplace(hash.result().toStdString(), font);
            if (added) {
                compress_font(font, 0);
            } else {
                shared.replaceKey(key, it->second);
            }
        }
        resources.replaceKey("/Font", shared);
    }

    // The same for the forms the resources draw (a text layer laid over an image page).
    void share_in_forms(QPDFObjectHandle resources) {
        if (!resources.isDictionary()) return;
        QPDFObjectHandle xobjects = resources.getKey("/XObject");
        if (!xobjects.isDictionary()) return;
        for (const std::string& key : xobjects.getKeys()) {
            QPDFObjectHandle form = xobjects.getKey(key);
            if (form.isStream() && form.getDict().getKey("/Subtype").isNameAndEquals("/Form")) {
                share(form.getDict().getKey("/Resources"));
            }
        }
    }

private:
    std::map<std::string, QPDFObjectHandle> seen_;
};

QPDFObjectHandle::Rectangle normalised(const QPDFObjectHandle::Rectangle& r) {
    return {std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx),
            std::max(r.lly, r.ury)};
}

// The part of the page a viewer shows (and MuPDF renders): the crop box within the media box.
QPDFObjectHandle::Rectangle visible_box(QPDFPageObjectHelper& page) {
    const auto media = normalised(page.getMediaBox().getArrayAsRectangle());
    const auto crop = normalised(page.getCropBox().getArrayAsRectangle());
    const QPDFObjectHandle::Rectangle both(
        std::max(media.llx, crop.llx), std::max(media.lly, crop.lly), std::min(media.urx, crop.urx),
        std::min(media.ury, crop.ury));
    return both.llx < both.urx && both.lly < both.ury ? both : media;
}

int page_rotation(QPDFPageObjectHelper& page) {
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    const int degrees = rotate.isInteger() ? static_cast<int>(rotate.getIntValue() % 360) : 0;
    return ((degrees + 360) % 360) / 90 * 90;
}

// A number as PDF writes it: no exponent, no trailing zeros.
std::string number(double v) {
    QByteArray text = QByteArray::number(v, 'f', 5);
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    if (text == "-0") text = "0";
    return text.toStdString();
}

// A PDF transformation [a b c d e f]: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// m first, then n.
Affine then(const Affine& m, const Affine& n) {
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d,       m.c * n.a + m.d * n.c,
            m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

Affine inverse(const Affine& m) {
    const double det = m.a * m.d - m.b * m.c;
    return {m.d / det,
            -m.b / det,
            -m.c / det,
            m.a / det,
            (m.c * m.f - m.d * m.e) / det,
            (m.b * m.e - m.a * m.f) / det};
}

// A box as a viewer shows it: /Rotate turns the page clockwise.
struct ShownBox {
    QPDFObjectHandle::Rectangle box;
    int rotation = 0;
    double width() const { return rotation % 180 == 0 ? box.urx - box.llx : box.ury - box.lly; }
    double height() const { return rotation % 180 == 0 ? box.ury - box.lly : box.urx - box.llx; }
    // From the shown page (origin at its lower left corner) to the page's own coordinates.
    Affine to_page() const {
        switch (rotation) {
            case 90:
                return {0, 1, -1, 0, box.urx, box.lly};
            case 180:
                return {-1, 0, 0, -1, box.urx, box.ury};
            case 270:
                return {0, -1, 1, 0, box.llx, box.ury};
            default:
                return {1, 0, 0, 1, box.llx, box.lly};
        }
    }
};

// The matrix that draws a layer page onto a page so that both, as shown, cover each other:
// the layer's shown box is scaled to the page's shown box.
std::string placement(const ShownBox& page, const ShownBox& layer) {
    const Affine scale{page.width() / layer.width(), 0, 0, page.height() / layer.height(), 0, 0};
    const Affine m = then(then(inverse(layer.to_page()), scale), page.to_page());
    std::string s;
    for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) s += number(v) + ' ';
    return s + "cm";
}

// The page's resources as a dictionary of its own, so that a dictionary shared with other
// pages is not changed for them; the same for its /XObject entry, which is returned.
QPDFObjectHandle own_xobjects(QPDFPageObjectHelper& page) {
    QPDFObjectHandle inherited = page.getAttribute("/Resources", false);
    QPDFObjectHandle resources =
        inherited.isDictionary() ? inherited.shallowCopy() : QPDFObjectHandle::newDictionary();
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    QPDFObjectHandle own =
        xobjects.isDictionary() ? xobjects.shallowCopy() : QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", own);
    page.getObjectHandle().replaceKey("/Resources", resources);
    return own;
}

void lay_over(QPDF& pdf, QPDFPageObjectHelper& page, QPDF& layer_pdf, SharedFonts& fonts) {
    std::vector<QPDFPageObjectHelper> layer_pages = QPDFPageDocumentHelper(layer_pdf).getAllPages();
    if (layer_pages.empty()) throw Error(QStringLiteral("文本层 PDF 没有页面"));
    QPDFPageObjectHelper& layer_page = layer_pages.front();
    const ShownBox layer{normalised(layer_page.getMediaBox().getArrayAsRectangle()),
                         page_rotation(layer_page)};
    if (layer.width() <= 0 || layer.height() <= 0) {
        throw Error(QStringLiteral("文本层 PDF 的页面大小无效"));
    }

    QPDFObjectHandle form = pdf.copyForeignObject(layer_page.getFormXObjectForPage(false));
    compress(form);
    fonts.share(form.getDict().getKey("/Resources"));
    QPDFObjectHandle xobjects = own_xobjects(page);
    std::string name;
    for (int i = 0;; ++i) {
        name = "/LxText" + std::to_string(i);
        if (!xobjects.hasKey(name)) break;
    }
    xobjects.replaceKey(name, form);

    const std::string cm = placement({visible_box(page), page_rotation(page)}, layer);
    // The page's own content is wrapped in q/Q so that the state it leaves cannot move the layer.
    page.addPageContents(pdf.newStream("q\n"), true);
    page.addPageContents(pdf.newStream("\nQ\nq " + cm + " " + name + " Do Q\n"), false);
}

}  // namespace

void write_pdf_with_text_layers(const QString& source_pdf, const QMap<int, QString>& layers,
                                const QString& out_path) {
    std::unique_ptr<QPDF> pdf = open_pdf(source_pdf);
    std::vector<std::unique_ptr<QPDF>> layer_files;  // kept open until the file is written
    SharedFonts fonts;
    try {
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*pdf).getAllPages();
        for (auto it = layers.cbegin(); it != layers.cend(); ++it) {
            const int index = it.key() - 1;
            if (index < 0 || index >= static_cast<int>(pages.size())) continue;
            layer_files.push_back(open_pdf(it.value()));
            lay_over(*pdf, pages[static_cast<size_t>(index)], *layer_files.back(), fonts);
        }
    } catch (const Error&) {
        throw;
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("无法为 PDF 添加文本层：%1").arg(QString::fromUtf8(e.what())));
    }
    write_pdf(*pdf, out_path);
}

void write_turned_pdf(const QString& from, const QString& to, int degrees) {
    std::unique_ptr<QPDF> pdf = open_pdf(from);
    try {
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*pdf).getAllPages()) {
            page.getObjectHandle().replaceKey(
                "/Rotate", QPDFObjectHandle::newInteger(((degrees % 360) + 360) % 360));
        }
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("无法旋转 PDF 页面：%1").arg(QString::fromUtf8(e.what())));
    }
    write_pdf(*pdf, to);
}

void join_pdf_pages(const QStringList& pdfs, const QString& out_path) {
    QPDF joined;
    joined.emptyPDF();
    std::vector<std::unique_ptr<QPDF>> sources;  // kept open until the file is written
    SharedFonts fonts;
    try {
        QPDFPageDocumentHelper target(joined);
        for (const QString& path : pdfs) {
            sources.push_back(open_pdf(path));
            for (QPDFPageObjectHelper& page :
                 QPDFPageDocumentHelper(*sources.back()).getAllPages()) {
                target.addPage(page, false);
                QPDFPageObjectHelper added = target.getAllPages().back();
                QPDFObjectHandle resources = added.getAttribute("/Resources", false);
                if (!resources.isDictionary()) continue;
                QPDFObjectHandle own = resources.shallowCopy();
                fonts.share(own);
                fonts.share_in_forms(own);
                added.getObjectHandle().replaceKey("/Resources", own);
            }
        }
    } catch (const Error&) {
        throw;
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("无法合并 PDF：%1").arg(QString::fromUtf8(e.what())));
    }
    write_pdf(joined, out_path);
}

}  // namespace lx
