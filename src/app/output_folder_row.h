#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace lx {

struct DesktopDialogs;

// "输出目录：" with its entry and the "更改..." button. The entry follows the default its tab
// gives until the user picks or drops a folder; typing alone does not stop it following.
class OutputFolderRow : public QWidget {
    Q_OBJECT

public:
    explicit OutputFolderRow(const DesktopDialogs& dialogs, QWidget* parent = nullptr);

    // The entry's text, as entered.
    QString folder() const;
    void set_folder(const QString& folder);
    // Shows a new default unless the user chose a folder.
    void show_default(const QString& folder);
    bool user_chose() const { return user_chose_; }

    // A running batch turns the entry off; "更改..." and folder drops stay live.
    void set_busy(bool busy);

    QLineEdit* entry() const { return entry_; }
    QPushButton* pick_button() const { return pick_; }

private:
    void pick();
    void take_drop(const QStringList& paths);
    void choose(const QString& folder);

    const DesktopDialogs& dialogs_;
    bool user_chose_ = false;
    QLineEdit* entry_;
    QPushButton* pick_;
};

}  // namespace lx
