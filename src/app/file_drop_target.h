#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QWidget;

namespace lx {

// Makes a widget accept dropped files. A drop of URLs gives their local paths; a drop of plain
// text (some file managers and terminals send only that) is parsed as a path list. The handler
// receives the paths; it is not called when nothing usable was dropped.
class FileDropTarget : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QStringList& paths)>;

    static void install(QWidget* widget, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FileDropTarget(QWidget* widget, Handler handler);
    Handler handler_;
};

}  // namespace lx
