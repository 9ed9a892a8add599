#pragma once

class QCoreApplication;
class QTranslator;

namespace lx {

// Loads Qt's own Simplified Chinese translation (qtbase_zh_CN from Qt's translations folder) into
// the application, so the buttons of message boxes and the file dialogs match the program's
// Chinese texts. Returns the installed translator, owned by app; null when that translation is
// not installed, and Qt's English stays.
QTranslator* install_qt_translation(QCoreApplication& app);

}  // namespace lx
