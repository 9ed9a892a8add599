#include "formats/word_com_automation.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <ActiveQt/QAxObject>
#include <QDir>
#include <QList>
#include <QUuid>
#include <QVariant>
#include <optional>

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

#include "common/errors.h"

namespace lx {
namespace {

constexpr int kWdDoNotSaveChanges = 0;

QString hresult_text(HRESULT hr) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString text = length ? QString::fromWCharArray(buffer, int(length)).trimmed() : QString();
    if (buffer) LocalFree(buffer);
    const QString code = QStringLiteral("0x%1").arg(quint32(hr), 8, 16, QLatin1Char('0'));
    return text.isEmpty() ? code : QStringLiteral("%1 (%2)").arg(text, code);
}

// COM is prepared per thread, and the conversion runs on the worker thread, which nothing else
// prepares. Undone on destruction when this object did the preparing.
class ComApartment {
public:
    ComApartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    // RPC_E_CHANGED_MODE: the thread already uses COM in the other model, which serves as well.
    bool usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }
    HRESULT result() const { return hr_; }

private:
    HRESULT hr_;
};

// ActiveQt reports an exception raised by Word only through a signal. This keeps the latest
// one of the watched objects so that the call that caused it can throw it with Word's message.
class ComErrors {
public:
    void watch(QAxObject* object) {
        QObject::connect(
            object, &QAxObject::exception, object,
            [this](int code, const QString& source, const QString& desc, const QString&) {
                const QString text = desc.trimmed();
                message_ = !text.isEmpty()
                               ? text
                               : QStringLiteral("%1 (%2)").arg(source, QString::number(code));
            });
    }
    void clear() { message_.reset(); }
    // Throws Word's message if the last call raised one, otherwise `fallback` when `failed`.
    void check(bool failed, const QString& fallback) {
        std::optional<QString> message;
        message.swap(message_);
        if (message) throw Error(*message);
        if (failed) throw Error(fallback);
    }

private:
    std::optional<QString> message_;
};

// Objects handed out by querySubObject are children of their source; taking them out of the
// tree lets each wrapper own its object outright.
std::unique_ptr<QAxObject> take(QAxObject* object) {
    if (object) object->setParent(nullptr);
    return std::unique_ptr<QAxObject>(object);
}

// Word 2010 and later name the method SaveAs2; older versions only know SaveAs.
bool has_member(const QAxObject& object, const wchar_t* name) {
    IDispatch* dispatch = nullptr;
    if (FAILED(object.queryInterface(QUuid(IID_IDispatch), reinterpret_cast<void**>(&dispatch))) ||
        !dispatch) {
        return false;
    }
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    const HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    dispatch->Release();
    return SUCCEEDED(hr);
}

class ComWordDocument : public WordDocument {
public:
    explicit ComWordDocument(std::unique_ptr<QAxObject> document) : document_(std::move(document)) {
        errors_.watch(document_.get());
    }

    void save_as(const QString& path, int file_format) override {
        const char* method = has_member(*document_, L"SaveAs2")
                                 ? "SaveAs2(const QVariant&, const QVariant&)"
                                 : "SaveAs(const QVariant&, const QVariant&)";
        errors_.clear();
        document_->dynamicCall(method, QDir::toNativeSeparators(path), file_format);
        errors_.check(false, QString());
    }

    void close() override {
        errors_.clear();
        document_->dynamicCall("Close(const QVariant&)", kWdDoNotSaveChanges);
        errors_.check(false, QString());
    }

private:
    ComErrors errors_;
    std::unique_ptr<QAxObject> document_;
};

class ComWordApplication : public WordApplication {
public:
    ComWordApplication() {
        if (!com_.usable()) {
            throw Error(
                QStringLiteral("无法初始化 COM 自动化：%1").arg(hresult_text(com_.result())));
        }
        CLSID clsid;
        const HRESULT hr = CLSIDFromProgID(L"Word.Application", &clsid);
        if (FAILED(hr)) {
            throw Error(QStringLiteral("未找到 Microsoft Word（Word.Application）：%1")
                            .arg(hresult_text(hr)));
        }
        word_ = std::make_unique<QAxObject>();
        errors_.watch(word_.get());
        word_->disableEventSink();  // no Word events are used
        errors_.clear();
        const bool started = word_->setControl(QStringLiteral("Word.Application"));
        errors_.check(!started, QStringLiteral("无法启动 Microsoft Word（Word.Application）"));
    }

    void set_visible(bool visible) override { set("Visible", visible); }
    void set_automation_security(int level) override { set("AutomationSecurity", level); }
    void set_display_alerts(int level) override { set("DisplayAlerts", level); }

    std::unique_ptr<WordDocument> open_document(const QString& path,
                                                const WordOpenOptions& options) override {
        errors_.clear();
        std::unique_ptr<QAxObject> documents = take(word_->querySubObject("Documents"));
        errors_.check(!documents, QStringLiteral("Microsoft Word 未提供 Documents 集合"));
        errors_.watch(documents.get());

        // Documents.Open(FileName, ConfirmConversions, ReadOnly, AddToRecentFiles,
        //                PasswordDocument), by position.
        QList<QVariant> args{QDir::toNativeSeparators(path), options.confirm_conversions,
                             options.read_only, options.add_to_recent_files,
                             options.password_document};
        std::unique_ptr<QAxObject> document = take(documents->querySubObject(
            "Open(const QVariant&, const QVariant&, const QVariant&, const QVariant&, "
            "const QVariant&)",
            args));
        errors_.check(
            !document,
            QStringLiteral("Microsoft Word 无法打开文件：%1").arg(QDir::toNativeSeparators(path)));
        return std::make_unique<ComWordDocument>(std::move(document));
    }

    void quit() override {
        errors_.clear();
        word_->dynamicCall("Quit(const QVariant&)", kWdDoNotSaveChanges);
        errors_.check(false, QString());
    }

private:
    void set(const char* property, const QVariant& value) {
        errors_.clear();
        const bool done = word_->setProperty(property, value);
        errors_.check(
            !done, QStringLiteral("Microsoft Word 无法设置 %1").arg(QString::fromLatin1(property)));
    }

    // Destroyed in reverse: Word's object is released before COM is undone for this thread.
    ComApartment com_;
    ComErrors errors_;
    std::unique_ptr<QAxObject> word_;
};

class ComWordAutomationFactory : public WordAutomationFactory {
public:
    std::unique_ptr<WordApplication> create_application() override {
        return std::make_unique<ComWordApplication>();
    }
};

}  // namespace

bool com_client_loads() {
    const ComApartment com;
    return com.usable();
}

std::unique_ptr<WordAutomationFactory> make_com_word_automation() {
    return std::make_unique<ComWordAutomationFactory>();
}

}  // namespace lx

#endif  // Q_OS_WIN
