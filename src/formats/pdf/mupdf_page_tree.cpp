#include "formats/pdf/mupdf_page_tree.h"

#include <QSet>
#include <vector>

namespace lx {

namespace {

// Deeper trees than this are not made by any writer; they are cut, not followed.
constexpr int kMaxDepth = 256;

struct Walk {
    fz_context* ctx;
    const QString& what;
    QSet<int> seen;               // object numbers of nodes and pages already reached
    std::vector<pdf_obj*> pages;  // as stored in /Kids (usually indirect references)
    PageTreeLayout layout;
    bool damaged = false;

    template <typename T, typename Fn>
    T call(Fn fn) {
        return mupdf_call<T>(ctx, what, fn);
    }

    void visit(pdf_obj* node, int depth) {
        pdf_obj* kids =
            call<pdf_obj*>([node](fz_context* c) { return pdf_dict_get(c, node, PDF_NAME(Kids)); });
        const int n = call<int>([kids](fz_context* c) { return pdf_array_len(c, kids); });
        for (int i = 0; i < n; ++i) {
            pdf_obj* kid =
                call<pdf_obj*>([kids, i](fz_context* c) { return pdf_array_get(c, kids, i); });
            const int num = call<int>([kid](fz_context* c) { return pdf_to_num(c, kid); });
            if (num > 0 && seen.contains(num)) {  // a cycle, or a page reached twice
                damaged = true;
                continue;
            }
            if (num > 0) seen.insert(num);
            // A page is a dictionary, not a stream, whose /Type (when it has one) is /Page.
            const bool page_like = call<int>([kid](fz_context* c) {
                if (!pdf_is_dict(c, kid) || pdf_is_stream(c, kid)) return 0;
                pdf_obj* type = pdf_dict_get(c, kid, PDF_NAME(Type));
                return int(!type || pdf_name_eq(c, type, PDF_NAME(Page)) ||
                           pdf_name_eq(c, type, PDF_NAME(Pages)));
            });
            if (!page_like) {
                damaged = true;
                layout.missing.append(
                    {layout.slots() + 1, QString(), QStringLiteral("页面对象缺失或类型错误")});
                continue;
            }
            const bool is_node = call<int>([kid](fz_context* c) {
                return pdf_is_array(c, pdf_dict_get(c, kid, PDF_NAME(Kids))) &&
                       !pdf_name_eq(c, pdf_dict_get(c, kid, PDF_NAME(Type)), PDF_NAME(Page));
            });
            if (is_node) {
                if (depth >= kMaxDepth) {
                    damaged = true;
                    continue;
                }
                visit(kid, depth + 1);
            } else {
                layout.numbers.append(layout.slots() + 1);
                pages.push_back(kid);
            }
        }
    }
};

}  // namespace

std::optional<PageTreeLayout> repair_page_tree(fz_context* ctx, pdf_document* pdf,
                                               const QString& what) {
    Walk walk{ctx, what, {}, {}, {}, false};
    pdf_obj* root = walk.call<pdf_obj*>(
        [pdf](fz_context* c) { return pdf_dict_getp(c, pdf_trailer(c, pdf), "Root/Pages"); });
    if (!walk.call<int>([root](fz_context* c) { return pdf_is_dict(c, root); })) {
        return std::nullopt;
    }
    const int root_num = walk.call<int>([root](fz_context* c) { return pdf_to_num(c, root); });
    if (root_num > 0) walk.seen.insert(root_num);
    const int count = walk.call<int>(
        [root](fz_context* c) { return pdf_to_int(c, pdf_dict_get(c, root, PDF_NAME(Count))); });
    if (!walk.call<int>([root](fz_context* c) {
            return pdf_is_array(c, pdf_dict_get(c, root, PDF_NAME(Kids)));
        })) {
        return std::nullopt;
    }
    walk.visit(root, 0);
    if (!walk.damaged && count == static_cast<int>(walk.pages.size())) return walk.layout;

    // One flat /Kids array under the root; each page keeps what it inherited from the nodes
    // it hung under (resources, boxes, rotation) before its parent changes.
    walk.call<int>([pdf, root, n = int(walk.pages.size())](fz_context* c) {
        pdf_dict_put_drop(c, root, PDF_NAME(Kids), pdf_new_array(c, pdf, n));
        pdf_dict_put_int(c, root, PDF_NAME(Count), n);
        return 0;
    });
    for (pdf_obj* page : walk.pages) {
        walk.call<int>([page, root](fz_context* c) {
            pdf_flatten_inheritable_page_items(c, page);
            pdf_dict_put(c, page, PDF_NAME(Parent), root);
            pdf_array_push(c, pdf_dict_get(c, root, PDF_NAME(Kids)), page);
            return 0;
        });
    }
    return walk.layout;
}

}  // namespace lx
