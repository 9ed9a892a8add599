// The page model: one run of each page through MuPDF, through a device of ours that hands
// the text to MuPDF's structured-text device and keeps the pictures and rules itself.
#include "formats/pdf/pdf_page_model.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "common/errors.h"
#include "common/paragraphs.h"
#include "formats/pdf/mupdf_document.h"

namespace lx {

// Seed a box with a real one before uniting: a default PdfRect is the point (0,0), and uniting
// into it would stretch the result to the page's origin. fill_text starts from the first character
// or line for this reason.
void PdfRect::unite(const PdfRect& o) {
    x0 = std::min(x0, o.x0);
    y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1);
    y1 = std::max(y1, o.y1);
}

// Stops at the first character that is not white space, so a page holding nothing but spaces
// counts as having no text.
bool PdfPageModel::has_text() const {
    for (const PdfBlock& b : blocks) {
        for (const PdfLine& l : b.lines) {
            for (const PdfChar& c : l.chars) {
                if (!QChar::isSpace(c.c)) return true;
            }
        }
    }
    return false;
}

bool is_cjk_char(char32_t c) {
    return is_cjk(c);
}

namespace {

// Growable arrays of plain values inside MuPDF callbacks: fz_realloc throws MuPDF's own
// error, which a C++ allocation could not do across its frames.
template <typename T>
struct CArray {
    // There is no destructor, since a MuPDF error jumps past C++ cleanup; whoever owns the array
    // must fz_free items. All-zero fields are a valid empty array, which lets one sit inside a
    // device that MuPDF allocates zeroed.
    T* items = nullptr;
    int count = 0;
    int cap = 0;
    void push(fz_context* ctx, const T& v) {
        if (count == cap) {
            // Capacity runs 16, 32, 64 and so on. If fz_realloc throws, items, count and cap are
            // still the old ones, so the owner can free the array as usual.
            const int next = cap ? cap * 2 : 16;
            items = static_cast<T*>(fz_realloc(ctx, items, sizeof(T) * size_t(next)));
            cap = next;
        }
        items[count++] = v;
    }
};

struct ImageSeen {
    fz_image* image;
    fz_rect box;
};

// MuPDF allocates this with fz_new_device_of_size, so no constructor or destructor runs: the
// fields start as zero bytes and PageCapture frees the arrays. The fz_device has to come first
// because model() casts the pointer the callbacks get.
struct ModelDevice {
    fz_device super;
    fz_device* text;  // MuPDF's structured-text device
    int with_images;
    fz_text* last_filled;  // render mode 2 fills, then strokes the same text
    CArray<fz_rect> rules;
    CArray<ImageSeen> images;
    CArray<fz_rect> stroked;  // where text was stroked
};

ModelDevice* model(fz_device* dev) {
    return reinterpret_cast<ModelDevice*>(dev);
}

// White paint is taken for background, so that it leaves no rule. In CMYK white means no ink, each
// component at most 0.05; in gray and RGB it means each at least 0.95. Any other colour space, or
// a missing colour, counts as visible.
bool is_white(fz_context* ctx, fz_colorspace* cs, const float* color) {
    if (cs == nullptr || color == nullptr) return false;
    const int n = fz_colorspace_n(ctx, cs);
    if (fz_colorspace_is_cmyk(ctx, cs)) {
        for (int i = 0; i < n; ++i) {
            if (color[i] > 0.05f) return false;
        }
        return true;
    }
    if (!fz_colorspace_is_gray(ctx, cs) && !fz_colorspace_is_rgb(ctx, cs)) return false;
    for (int i = 0; i < n; ++i) {
        if (color[i] < 0.95f) return false;
    }
    return true;
}

// Collects the straight segments of a path, transformed, with a flag for curves.
struct SegmentWalk {
    fz_context* ctx;
    fz_matrix ctm;
    CArray<fz_rect>* out;  // segments as (x0,y0)-(x1,y1)
    fz_point start, cur;
    int curved;
};

// The ends are stored in drawing order, not sorted: a line drawn right to left has x0 greater than
// x1. Readers of the list must take minimum and maximum themselves.
void add_segment(SegmentWalk* w, fz_point a, fz_point b) {
    const fz_point p = fz_transform_point(a, w->ctm);
    const fz_point q = fz_transform_point(b, w->ctm);
    w->out->push(w->ctx, fz_make_rect(p.x, p.y, q.x, q.y));
}

void walk_move(fz_context*, void* arg, float x, float y) {
    auto* w = static_cast<SegmentWalk*>(arg);
    w->start = w->cur = fz_make_point(x, y);
}
void walk_line(fz_context*, void* arg, float x, float y) {
    auto* w = static_cast<SegmentWalk*>(arg);
    const fz_point to = fz_make_point(x, y);
    add_segment(w, w->cur, to);
    w->cur = to;
}
// A curve yields no segment but still moves the current point, so that a line following it starts
// in the right place. Fills give up on a path once the flag is set; strokes ignore it and keep the
// straight parts.
void walk_curve(fz_context*, void* arg, float, float, float, float, float x3, float y3) {
    auto* w = static_cast<SegmentWalk*>(arg);
    w->curved = 1;
    w->cur = fz_make_point(x3, y3);
}
void walk_close(fz_context*, void* arg) {
    auto* w = static_cast<SegmentWalk*>(arg);
    // A path already back at its start gets no closing segment, which would have zero length.
    if (w->cur.x != w->start.x || w->cur.y != w->start.y) add_segment(w, w->cur, w->start);
    w->cur = w->start;
}
void walk_rect(fz_context*, void* arg, float x0, float y0, float x1, float y1) {
    auto* w = static_cast<SegmentWalk*>(arg);
    const fz_point a = fz_make_point(x0, y0), b = fz_make_point(x1, y0), c = fz_make_point(x1, y1),
                   d = fz_make_point(x0, y1);
    add_segment(w, a, b);
    add_segment(w, b, c);
    add_segment(w, c, d);
    add_segment(w, d, a);
    w->start = w->cur = a;
}

// The null entries are the optional quad, v and y curve callbacks; MuPDF passes those curves to
// walk_curve instead, so they set the flag as well.
const fz_path_walker kWalker = {walk_move, walk_line, walk_curve, walk_close,
                                nullptr,   nullptr,   nullptr,    walk_rect};

void walk_segments(fz_context* ctx, const fz_path* path, fz_matrix ctm, CArray<fz_rect>* out,
                   int* curved) {
    SegmentWalk w{ctx, ctm, out, {0, 0}, {0, 0}, 0};
    fz_walk_path(ctx, path, &kWalker, &w);
    *curved = w.curved;
}

constexpr float kThin = 2.5f;   // thickest bar taken for a rule
constexpr float kShort = 3.0f;  // shortest rule

// One side must be thin and the other long enough. A bar 200 wide and 1 high passes, a dot of 2 by
// 2 fails on length, and a box of 200 by 10 fails on thickness. The rectangle must have its
// corners sorted, or the negative width or height would pass as thin.
void note_rule(fz_context* ctx, ModelDevice* d, fz_rect r) {
    const float w = r.x1 - r.x0, h = r.y1 - r.y0;
    if ((h <= kThin && w >= kShort) || (w <= kThin && h >= kShort)) d->rules.push(ctx, r);
}

void dev_fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm,
                   fz_colorspace* cs, const float* color, float alpha, fz_color_params) {
    ModelDevice* d = model(dev);
    // Paint that is nearly transparent or white cannot be seen as a line, so it is dropped before
    // the path is walked.
    if (alpha < 0.2f || is_white(ctx, cs, color)) return;
    CArray<fz_rect> segs;
    int curved = 0;
    fz_try(ctx) {
        walk_segments(ctx, path, ctm, &segs, &curved);
        // A filled path whose bounds are a thin bar is a rule; its segments are its outline.
        if (!curved && segs.count > 0) {
            fz_rect box = fz_empty_rect;
            for (int i = 0; i < segs.count; ++i) {
                box = fz_include_point_in_rect(box,
                                               fz_make_point(segs.items[i].x0, segs.items[i].y0));
                box = fz_include_point_in_rect(box,
                                               fz_make_point(segs.items[i].x1, segs.items[i].y1));
            }
            note_rule(ctx, d, box);
        }
    }
    fz_always(ctx) {
        // Runs whether or not the walk threw, so the segment list is freed before the error is
        // passed on.
        fz_free(ctx, segs.items);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

void dev_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path,
                     const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* cs,
                     const float* color, float alpha, fz_color_params) {
    ModelDevice* d = model(dev);
    if (alpha < 0.2f || is_white(ctx, cs, color)) return;
    // The line width is in the path's own units and is scaled to points here: width 1 under a
    // scale of 0.5 becomes 0.5. A width of zero, which PDF uses for the thinnest line, becomes 0.1
    // so that the rule still has an area.
    const float width = std::max(0.1f, stroke->linewidth * fz_matrix_expansion(ctm));
    if (width > kThin) return;
    CArray<fz_rect> segs;
    int curved = 0;
    fz_try(ctx) {
        walk_segments(ctx, path, ctm, &segs, &curved);
        for (int i = 0; i < segs.count; ++i) {
            const fz_rect s = segs.items[i];
            const float half = width / 2;
            // Each segment is judged alone, so a stroked rectangle gives up to four rules. A rise
            // under half a point counts as level: from (10,100) to (210,100) at width 1 the rule
            // spans y 99.5 to 100.5. Slanted segments match neither branch and leave nothing.
            if (std::fabs(s.y1 - s.y0) < 0.5f) {
                note_rule(ctx, d,
                          fz_make_rect(std::min(s.x0, s.x1), (s.y0 + s.y1) / 2 - half,
                                       std::max(s.x0, s.x1), (s.y0 + s.y1) / 2 + half));
            } else if (std::fabs(s.x1 - s.x0) < 0.5f) {
                note_rule(ctx, d,
                          fz_make_rect((s.x0 + s.x1) / 2 - half, std::min(s.y0, s.y1),
                                       (s.x0 + s.x1) / 2 + half, std::max(s.y0, s.y1)));
            }
        }
    }
    fz_always(ctx) {
        fz_free(ctx, segs.items);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

void dev_fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                   fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
    // The pointer is kept only to be compared in dev_stroke_text and is never read through, so no
    // reference is taken.
    model(dev)->last_filled = const_cast<fz_text*>(text);
    fz_fill_text(ctx, model(dev)->text, text, ctm, cs, color, alpha, cp);
}

void dev_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text,
                     const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* cs,
                     const float* color, float alpha, fz_color_params cp) {
    ModelDevice* d = model(dev);
    // Noted before the early return below, because text that is filled and then stroked is the
    // very case whose characters fill_text has to mark as stroked.
    d->stroked.push(ctx, fz_bound_text(ctx, text, nullptr, ctm));
    // Filled and stroked (synthetic bold): the characters are already there once.
    if (d->last_filled == text) return;
    fz_stroke_text(ctx, d->text, text, stroke, ctm, cs, color, alpha, cp);
}

// Text used as a clip is forwarded like painted text, so that its characters reach the model too.
void dev_clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                   fz_rect scissor) {
    fz_clip_text(ctx, model(dev)->text, text, ctm, scissor);
}

void dev_clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text,
                          const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
    fz_clip_stroke_text(ctx, model(dev)->text, text, stroke, ctm, scissor);
}

// Invisible text, such as the layer laid over a scanned page, arrives here and is kept as text.
void dev_ignore_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    fz_ignore_text(ctx, model(dev)->text, text, ctm);
}

void dev_fill_image(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
                    fz_color_params) {
    ModelDevice* d = model(dev);
    if (!d->with_images || alpha < 0.2f) return;
    // An image fills the unit square in its own space, so the transformed square is the place it
    // takes on the page. Anything under 4 points in either direction is dropped, even a long strip
    // of 100 by 3.
    const fz_rect box = fz_transform_rect(fz_unit_rect, ctm);
    if (box.x1 - box.x0 < 4 || box.y1 - box.y0 < 4) return;
    // The push comes first because it can throw: a reference taken before it would have no entry
    // through which PageCapture could drop it.
    d->images.push(ctx, {image, box});
    fz_keep_image(ctx, image);
}

// The page as MuPDF leaves it, released with the object.
struct PageCapture {
    // Owns everything one page run creates. The pointers stay null until each object exists, and
    // MuPDF's drop functions accept null, so a run that fails halfway is still released correctly.
    explicit PageCapture(fz_context* c) : ctx(c) {}
    ~PageCapture() {
        if (dev) {
            // The image references and the three arrays are dropped by hand before the device,
            // whose memory holds them; MuPDF knows nothing of these added fields.
            for (int i = 0; i < dev->images.count; ++i)
                fz_drop_image(ctx, dev->images.items[i].image);
            fz_free(ctx, dev->images.items);
            fz_free(ctx, dev->rules.items);
            fz_free(ctx, dev->stroked.items);
            fz_drop_device(ctx, &dev->super);
        }
        fz_drop_device(ctx, text_dev);
        fz_drop_stext_page(ctx, text);
    }
    PageCapture(const PageCapture&) = delete;
    PageCapture& operator=(const PageCapture&) = delete;

    fz_context* ctx;
    fz_stext_page* text = nullptr;
    fz_device* text_dev = nullptr;
    ModelDevice* dev = nullptr;
    fz_rect bounds = fz_empty_rect;
};

// Stores each object in cap as soon as it is made, not in locals, so that an error in a later step
// leaves nothing unowned. The text device has to exist before ours, which forwards to it.
void run_page(fz_context* ctx, fz_page* page, PageCapture* cap, bool with_images,
              const QString& what) {
    mupdf_call<int>(ctx, what, [page, cap, with_images](fz_context* c) {
        cap->bounds = fz_bound_page(c, page);
        cap->text = fz_new_stext_page(c, cap->bounds);
        fz_stext_options options = {};
        // Characters outside the page are clipped away. MuPDF is also told not to invent spaces at
        // gaps, since line_text decides on those from the glyph boxes with its own rules for CJK.
        options.flags = FZ_STEXT_MEDIABOX_CLIP | FZ_STEXT_INHIBIT_SPACES;
        cap->text_dev = fz_new_stext_device(c, cap->text, &options);
        cap->dev = reinterpret_cast<ModelDevice*>(fz_new_device_of_size(c, sizeof(ModelDevice)));
        cap->dev->text = cap->text_dev;
        cap->dev->with_images = with_images;
        cap->dev->super.fill_path = dev_fill_path;
        cap->dev->super.stroke_path = dev_stroke_path;
        cap->dev->super.fill_text = dev_fill_text;
        cap->dev->super.stroke_text = dev_stroke_text;
        cap->dev->super.clip_text = dev_clip_text;
        cap->dev->super.clip_stroke_text = dev_clip_stroke_text;
        cap->dev->super.ignore_text = dev_ignore_text;
        cap->dev->super.fill_image = dev_fill_image;
        fz_run_page(c, page, &cap->dev->super, fz_identity, nullptr);
        // Closed from the outside in: ours forwards to the text device, which completes its page
        // when closed. fill_text must not read the page before that.
        fz_close_device(c, &cap->dev->super);
        fz_close_device(c, cap->text_dev);
        return 0;
    });
}

QString font_name(fz_context* ctx, fz_font* font) {
    QString name = QString::fromUtf8(fz_font_name(ctx, font));
    const qsizetype plus = name.indexOf(QLatin1Char('+'));
    // A subset font carries six letters and a plus before its name, so ABCDEF+Arial becomes Arial.
    // A plus at any other position is taken as part of the name.
    if (plus == 6) name = name.mid(7);
    return name;
}

PdfFont font_info(fz_context* ctx, fz_font* font) {
    PdfFont f;
    f.name = font_name(ctx, font);
    static const QRegularExpression bold_name(
        QStringLiteral("bold|black|heavy|semibold|demibold|extrabold|ultrabold"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression italic_name(QStringLiteral("italic|oblique"),
                                                QRegularExpression::CaseInsensitiveOption);
    // The name is asked as well as the flags, because embedded fonts often leave the flags unset;
    // Arial-BoldMT is bold by its name alone. This needs the name without its prefix, whose random
    // letters could otherwise match.
    f.bold = fz_font_is_bold(ctx, font) || bold_name.match(f.name).hasMatch();
    f.italic = fz_font_is_italic(ctx, font) || italic_name.match(f.name).hasMatch();
    f.serif = fz_font_is_serif(ctx, font);
    f.mono = fz_font_is_monospaced(ctx, font);
    return f;
}

// Copies MuPDF's blocks, lines and characters into the model's own types. The map gives each
// fz_font one index in out.fonts, so characters share an entry; the pointers serve as keys only
// while cap is alive.
void fill_text(fz_context* ctx, const PageCapture& cap, PdfPageModel& out) {
    QHash<fz_font*, int> fonts;
    const int stroked_count = cap.dev->stroked.count;
    for (const fz_stext_block* block = cap.text->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        PdfBlock b;
        for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            PdfLine l;
            for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                PdfChar c;
                c.c = char32_t(ch->c);
                // The quad may be rotated or slanted; the model keeps the upright rectangle around
                // it.
                const fz_rect r = fz_rect_from_quad(ch->quad);
                c.box = {r.x0, r.y0, r.x1, r.y1};
                c.origin_x = ch->origin.x;
                c.baseline = ch->origin.y;
                c.size = ch->size;
                // The low 24 bits hold the colour; whatever lies above them is masked off.
                c.rgb = unsigned(ch->color) & 0xFFFFFFu;
                if (ch->font) {
                    auto it = fonts.find(ch->font);
                    if (it == fonts.end()) {
                        it = fonts.insert(ch->font, int(out.fonts.size()));
                        out.fonts.append(font_info(ctx, ch->font));
                    }
                    c.font = it.value();
                }
                // A character counts as stroked when its centre lies in the bounds of some stroked
                // text. Asking for the centre rather than the whole box tolerates small
                // differences between the two: a box from 10 to 16 has its centre at 13 and still
                // matches bounds that start at 11.
                for (int i = 0; i < stroked_count; ++i) {
                    const fz_rect s = cap.dev->stroked.items[i];
                    const double mx = c.box.x_mid(), my = c.box.y_mid();
                    if (mx >= s.x0 && mx <= s.x1 && my >= s.y0 && my <= s.y1) {
                        c.stroked = true;
                        break;
                    }
                }
                l.chars.append(c);
            }
            if (l.chars.isEmpty()) continue;
            l.box = l.chars.first().box;
            for (const PdfChar& c : l.chars) l.box.unite(c.box);
            // The first character speaks for the whole line, so a superscript later in the line
            // does not move its baseline.
            l.baseline = l.chars.first().baseline;
            l.size = most_common_size(l.chars);
            if (b.lines.isEmpty()) {
                b.box = l.box;
            } else {
                b.box.unite(l.box);
            }
            b.lines.append(std::move(l));
        }
        if (!b.lines.isEmpty()) out.blocks.append(std::move(b));
    }
}

QByteArray buffer_bytes(fz_context* ctx, fz_buffer* buf) {
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(ctx, buf, &data);
    // This QByteArray constructor copies the bytes, so the result stays valid after the MuPDF
    // buffer is dropped.
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A picture with a soft mask as PNG with that mask for its alpha: MuPDF decodes the two
// apart, and the picture alone would stand on black where the mask leaves it transparent.
// The mask is sampled at the picture's pixels (the two may differ in size).
fz_buffer* png_with_soft_mask(fz_context* ctx, fz_image* image) {
    fz_pixmap* color = nullptr;
    fz_pixmap* rgb = nullptr;
    fz_pixmap* mask = nullptr;
    fz_pixmap* both = nullptr;
    fz_buffer* out = nullptr;
    // These variables are assigned inside fz_try and read after a possible jump out of it; without
    // fz_var the compiler could keep stale values in registers, and the cleanup would drop the
    // wrong pointers.
    fz_var(out);
    fz_var(color);
    fz_var(rgb);
    fz_var(mask);
    fz_var(both);
    fz_try(ctx) {
        color = fz_get_unscaled_pixmap_from_image(ctx, image);
        fz_pixmap* base = color;
        fz_colorspace* cs = fz_pixmap_colorspace(ctx, color);
        // After this step base is gray or RGB without alpha, so its n counts colour components
        // alone. The pixel loop depends on that: it writes n colours and then one alpha into a
        // target made with exactly n + 1 components.
        if (color->alpha || !cs ||
            (!fz_colorspace_is_gray(ctx, cs) && !fz_colorspace_is_rgb(ctx, cs))) {
            rgb = fz_convert_pixmap(ctx, color, fz_device_rgb(ctx), nullptr, nullptr,
                                    fz_default_color_params, 0);
            base = rgb;
        }
        mask = fz_get_unscaled_pixmap_from_image(ctx, image->mask);
        const int w = base->w, h = base->h, n = base->n;
        both = fz_new_pixmap(ctx, fz_pixmap_colorspace(ctx, base), w, h, nullptr, 1);
        const unsigned char* src = base->samples;
        const unsigned char* msk = mask->samples;
        for (int y = 0; y < h; ++y) {
            // Scales the row to the mask's height: with 100 picture rows and 50 mask rows, row 99
            // reads mask row 49. Since y is below h, the result stays below the mask's height; the
            // 64-bit product keeps large pictures from overflowing. Columns are mapped the same
            // way.
            const int my = int((long long)y * mask->h / h);
            unsigned char* d = both->samples + size_t(y) * size_t(both->stride);
            const unsigned char* s = src + size_t(y) * size_t(base->stride);
            for (int x = 0; x < w; ++x) {
                const int mx = int((long long)x * mask->w / w);
                // A mask with more components than one (never in a valid PDF) gives its first.
                const unsigned a = msk[size_t(my) * size_t(mask->stride) + size_t(mx) * mask->n];
                // MuPDF keeps colours premultiplied by alpha; its PNG writer undoes that.
                for (int k = 0; k < n; ++k) *d++ = fz_mul255(s[k], int(a));
                *d++ = static_cast<unsigned char>(a);
                s += n;
            }
        }
        out = fz_new_buffer_from_pixmap_as_png(ctx, both, fz_default_color_params);
    }
    // The pixmaps are dropped on success and failure alike; those never created are still null.
    // The PNG buffer needs no cleanup on error because making it is the last step that can throw.
    fz_always(ctx) {
        fz_drop_pixmap(ctx, both);
        fz_drop_pixmap(ctx, mask);
        fz_drop_pixmap(ctx, rgb);
        fz_drop_pixmap(ctx, color);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    // The caller receives the only reference and has to drop it.
    return out;
}

// A JPEG keeps the source's bytes; any other picture, and a JPEG with a soft mask, is written
// as PNG.
void fill_images(fz_context* ctx, const PageCapture& cap, PdfPageModel& out) {
    for (int i = 0; i < cap.dev->images.count; ++i) {
        const ImageSeen seen = cap.dev->images.items[i];
        PdfImage img;
        img.box = {seen.box.x0, seen.box.y0, seen.box.x1, seen.box.y1};
        // Borrowed from the image, so it is not dropped here; null when the image has no
        // compressed source data.
        fz_compressed_buffer* cbuf = fz_compressed_image_buffer(ctx, seen.image);
        const bool masked = seen.image->mask != nullptr;
        // A CMYK JPEG also goes the PNG way, where MuPDF converts it to RGB, as PNG has no CMYK.
        if (cbuf && cbuf->params.type == FZ_IMAGE_JPEG && cbuf->buffer && !masked &&
            !fz_colorspace_is_cmyk(ctx, seen.image->colorspace)) {
            img.bytes = buffer_bytes(ctx, cbuf->buffer);
            img.format = PictureFormat::Jpeg;
        } else {
            fz_image* image = seen.image;
            fz_buffer* png = nullptr;
            try {
                // Each picture has its own error boundary, so one that fails costs neither the
                // page's text nor its other pictures.
                png = mupdf_call<fz_buffer*>(
                    ctx, QStringLiteral("图片"), [image, masked](fz_context* c) {
                        return masked ? png_with_soft_mask(c, image)
                                      : fz_new_buffer_from_image_as_png(c, image,
                                                                        fz_default_color_params);
                    });
            } catch (const Error&) {
                continue;  // a picture MuPDF cannot decode is left out
            }
            img.bytes = buffer_bytes(ctx, png);
            fz_drop_buffer(ctx, png);
            img.format = PictureFormat::Png;
        }
        if (!img.bytes.isEmpty()) out.images.append(std::move(img));
    }
}

// The capture has to live until the end, since the text and picture steps read MuPDF's objects
// from it. All they keep is copied into out, which holds no MuPDF pointer and may outlive the
// context.
PdfPageModel read_page(fz_context* ctx, const MuPdfPage& page, int number, bool with_images) {
    PdfPageModel out;
    out.number = number;
    PageCapture cap(ctx);
    run_page(ctx, page.get(), &cap, with_images, QStringLiteral("无法读取第 %1 页").arg(number));
    out.width = cap.bounds.x1 - cap.bounds.x0;
    out.height = cap.bounds.y1 - cap.bounds.y0;
    fill_text(ctx, cap, out);
    if (with_images) fill_images(ctx, cap, out);
    for (int i = 0; i < cap.dev->rules.count; ++i) {
        const fz_rect r = cap.dev->rules.items[i];
        out.rules.append(PdfRule{{r.x0, r.y0, r.x1, r.y1}});
    }
    return out;
}

}  // namespace

// Walks the pages that can be loaded and merges the document's missing ones in by number, so the
// result stays in page order. A page that fails while being read takes its place with a number and
// a problem but no content.
PdfPageModels read_pdf_page_models(const QString& pdf_path, const StopFlag* stop_evt,
                                   bool with_images, const std::function<void(int)>& on_page) {
    MuPdfContext ctx;
    MuPdfDocument doc(ctx, pdf_path);
    PdfPageModels result;
    result.page_count = doc.numbered_pages();
    QList<PageText> missing = doc.missing_pages();
    const auto add_missing = [&](const PageText& m) {
        PdfPageModel p;
        p.number = m.number;
        p.problem = m.problem;
        result.pages.append(p);
    };
    for (int i = 0; i < doc.page_count(); ++i) {
        // Called with the index from 0, not the page number, and before the stop check, so the
        // page at which the run stops is announced too.
        if (on_page) on_page(i);
        if (stop_requested(stop_evt)) {
            result.stopped = true;
            break;
        }
        const int number = doc.page_number(i);
        // Fills the gap before this page: with pages 1, 2 and 4 loadable and 3 missing, page 3 is
        // added just before 4. This works only while the missing list is in ascending order.
        while (!missing.isEmpty() && missing.first().number < number)
            add_missing(missing.takeFirst());
        try {
            const MuPdfPage page = doc.load_page(i);
            result.pages.append(read_page(ctx.get(), page, number, with_images));
        } catch (const MuPdfError& e) {
            PdfPageModel p;
            p.number = number;
            p.problem = e.detail();
            result.pages.append(p);
        }
    }
    // What is left lies after the last loadable page. A stopped run leaves it out, so its result
    // ends at the point it reached.
    if (!result.stopped) {
        for (const PageText& m : missing) add_missing(m);
    }
    return result;
}

QString line_text(const PdfLine& line) {
    QString out;
    const PdfChar* prev = nullptr;
    for (const PdfChar& c : line.chars) {
        // Gaps are measured only between two visible characters; next to a space already in the
        // text none is added, which prevents doubled spaces.
        if (prev && !QChar::isSpace(prev->c) && !QChar::isSpace(c.c)) {
            // The larger of the two sizes sets the scale, and at least 1 is used so that a size of
            // zero cannot turn a tiny gap into a space. At 12 points Latin text needs a gap of
            // 1.8, and a CJK and Latin pair needs 3. Overlapping glyphs give a negative gap and no
            // space.
            const double em = std::max(1.0, std::max(prev->size, c.size));
            const double gap = c.box.x0 - prev->box.x1;
            const bool cjk_prev = is_cjk(prev->c), cjk_next = is_cjk(c.c);
            if (cjk_prev && cjk_next) {
                // never
            } else if (cjk_prev || cjk_next) {
                if (gap >= 0.25 * em) out.append(QLatin1Char(' '));
            } else if (gap >= 0.15 * em) {
                out.append(QLatin1Char(' '));
            }
        }
        out.append(QString::fromUcs4(&c.c, 1));
        prev = &c;
    }
    return out;
}

double most_common_size(const QList<PdfChar>& chars, bool skip_spaces) {
    // Few sizes in one line: a small table scanned in place beats a map.
    int keys[16];
    int counts[16];
    int n = 0;
    for (const PdfChar& c : chars) {
        // Only the space, the tab and the no-break space are skipped; the wide ideographic space
        // still counts.
        if (skip_spaces && (c.c == U' ' || c.c == U'\t' || c.c == 0xA0)) continue;
        // Doubling before rounding groups sizes to half points: 10.2 gives 20 and returns 10.0,
        // while 10.3 gives 21 and returns 10.5.
        const int key = int(std::lround(c.size * 2));
        int i = 0;
        while (i < n && keys[i] != key) ++i;
        if (i == n) {
            // The table holds 16 different sizes. Characters of a further size are not counted,
            // while those of sizes already listed still are.
            if (n == 16) continue;
            keys[n] = key;
            counts[n++] = 0;
        }
        ++counts[i];
    }
    // Starting below zero lets the first entry win whatever its count. When nothing was counted
    // the loop does not run and the result is 0.
    int best = -1, key = 0;
    for (int i = 0; i < n; ++i) {
        if (counts[i] > best || (counts[i] == best && keys[i] < key)) {
            best = counts[i];
            key = keys[i];
        }
    }
    return key / 2.0;
}

}  // namespace lx
