#include "app/file_drop_target.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "tasks/dnd_paths.h"

namespace lx {

namespace {

bool can_take(const QMimeData* mime) {
    return mime && (mime->hasUrls() || mime->hasText());
}

QStringList dropped_paths(const QMimeData* mime) {
    if (mime->hasUrls()) {
        const QStringList paths = paths_from_urls(mime->urls());
        if (!paths.isEmpty()) return paths;
    }
    if (mime->hasText()) return paths_from_dropped_text(mime->text());
    return {};
}

}  // namespace

FileDropTarget::FileDropTarget(QWidget* widget, Handler handler)
    : QObject(widget), handler_(std::move(handler)) {}

void FileDropTarget::install(QWidget* widget, Handler handler) {
    auto* filter = new FileDropTarget(widget, std::move(handler));
    widget->setAcceptDrops(true);
    widget->installEventFilter(filter);
    // Item views receive drag events on their viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
        area->viewport()->setAcceptDrops(true);
        area->viewport()->installEventFilter(filter);
    }
}

bool FileDropTarget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!can_take(drag->mimeData())) return false;
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!can_take(drop->mimeData())) return false;
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            const QStringList paths = dropped_paths(drop->mimeData());
            if (!paths.isEmpty()) handler_(paths);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

}  // namespace lx
