#include "formats/office/word_com_automation.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <ActiveQt/QAxObject>
#include <QUuid>
#include <QVariant>
#include <string>
#include <vector>

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

#include "common/errors.h"

namespace lx {
namespace {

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

// Without a message filter COM fails a call that a busy Word rejects at once. This one has
// COM try again as rejected_call_retry_delay() decides. It lives on the stack for as long as
// it is registered, so it counts no references.
class RetryingMessageFilter final : public IMessageFilter {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMessageFilter)) {
            *out = static_cast<IMessageFilter*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override {
        return SERVERCALL_ISHANDLED;
    }
    DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD elapsed_ms, DWORD reject_type) override {
        if (reject_type != SERVERCALL_REJECTED && reject_type != SERVERCALL_RETRYLATER) {
            return static_cast<DWORD>(-1);
        }
        return static_cast<DWORD>(rejected_call_retry_delay(elapsed_ms));
    }
    DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override {
        return PENDINGMSG_WAITDEFPROCESS;
    }
};

// Registers the filter for this thread and puts the previous one back on destruction.
// Message filters exist only in single-threaded apartments; elsewhere registration fails and
// a rejected call fails at once.
class MessageFilterRegistration {
public:
    MessageFilterRegistration() {
        registered_ = SUCCEEDED(CoRegisterMessageFilter(&filter_, &previous_));
    }
    ~MessageFilterRegistration() {
        if (!registered_) return;
        CoRegisterMessageFilter(previous_, nullptr);
        if (previous_) previous_->Release();
    }
    MessageFilterRegistration(const MessageFilterRegistration&) = delete;
    MessageFilterRegistration& operator=(const MessageFilterRegistration&) = delete;

private:
    RetryingMessageFilter filter_;
    IMessageFilter* previous_ = nullptr;
    bool registered_ = false;
};

// A VARIANT that is cleared when it goes out of scope.
struct Variant {
    Variant() { VariantInit(&value); }
    ~Variant() { VariantClear(&value); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT value;
};

// The argument types Word's members take from us.
void to_variant(const QVariant& from, VARIANT& to) {
    switch (from.typeId()) {
        case QMetaType::Bool:
            to.vt = VT_BOOL;
            to.boolVal = from.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
            return;
        case QMetaType::Int:
            to.vt = VT_I4;
            to.lVal = from.toInt();
            return;
        case QMetaType::QString: {
            const std::wstring text = from.toString().toStdWString();
            to.vt = VT_BSTR;
            to.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
            return;
        }
        default:
            throw Error(QStringLiteral("自动化调用不支持此参数类型：%1")
                            .arg(QString::fromLatin1(from.typeName())));
    }
}

// Word's own message from a failed call, e.g. why a document could not be opened.
QString exception_text(EXCEPINFO& info) {
    if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    QString text;
    if (info.bstrDescription) text = QString::fromWCharArray(info.bstrDescription).trimmed();
    if (text.isEmpty()) text = hresult_text(info.scode ? info.scode : HRESULT(info.wCode));
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    return text;
}

// An object reached through its IDispatch. Every call goes through Invoke with its result
// checked, so that no failure passes unnoticed.
class DispatchObject : public AutomationObject {
public:
    // Takes over one reference.
    explicit DispatchObject(IDispatch* dispatch) : dispatch_(dispatch) {}
    ~DispatchObject() override { dispatch_->Release(); }
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    void put_property(const QString& name, const QVariant& value) override {
        invoke(name, DISPATCH_PROPERTYPUT, {value}, nullptr);
    }

    void call(const QString& method, const QVariantList& args) override {
        Variant result;
        invoke(method, DISPATCH_METHOD, args, &result.value);
    }

    std::unique_ptr<AutomationObject> object(const QString& member,
                                             const QVariantList& args) override {
        Variant result;
        invoke(member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, &result.value);
        if (result.value.vt != VT_DISPATCH || !result.value.pdispVal) {
            throw Error(QStringLiteral("Microsoft Word 未返回 %1 对象").arg(member));
        }
        IDispatch* dispatch = result.value.pdispVal;
        dispatch->AddRef();
        return std::make_unique<DispatchObject>(dispatch);
    }

    bool has_member(const QString& name) override {
        DISPID id = 0;
        return lookup(name, &id);
    }

private:
    bool lookup(const QString& name, DISPID* id) {
        std::wstring wide = name.toStdWString();
        LPOLESTR names[] = {wide.data()};
        return SUCCEEDED(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id));
    }

    void invoke(const QString& name, WORD flags, const QVariantList& args, VARIANT* result) {
        DISPID id = 0;
        if (!lookup(name, &id)) {
            throw Error(QStringLiteral("Microsoft Word 没有成员 %1").arg(name));
        }
        // Invoke takes the arguments last to first.
        std::vector<Variant> vargs(size_t(args.size()));
        for (qsizetype i = 0; i < args.size(); ++i) {
            to_variant(args[i], vargs[size_t(args.size() - 1 - i)].value);
        }
        std::vector<VARIANTARG> raw;
        raw.reserve(vargs.size());
        for (const Variant& v : vargs) raw.push_back(v.value);

        DISPID put_id = DISPID_PROPERTYPUT;
        DISPPARAMS params{raw.data(), nullptr, UINT(raw.size()), 0};
        if (flags & DISPATCH_PROPERTYPUT) {
            params.rgdispidNamedArgs = &put_id;
            params.cNamedArgs = 1;
        }
        EXCEPINFO info{};
        UINT bad_arg = 0;
        const HRESULT hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                             result, &info, &bad_arg);
        if (hr == DISP_E_EXCEPTION) throw Error(exception_text(info));
        if (hr == RPC_E_CALL_REJECTED || hr == RPC_E_SERVERCALL_RETRYLATER) {
            throw Error(busy_server_message(name));
        }
        if (FAILED(hr)) {
            throw Error(
                QStringLiteral("Microsoft Word 调用 %1 失败：%2").arg(name, hresult_text(hr)));
        }
    }

    IDispatch* dispatch_;
};

class ComWordApplication : public AutomationObject {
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
        word_->disableEventSink();  // no Word events are used
        if (!word_->setControl(QStringLiteral("Word.Application"))) {
            throw Error(QStringLiteral("无法启动 Microsoft Word（Word.Application）"));
        }
        IDispatch* dispatch = nullptr;
        const long got =
            word_->queryInterface(QUuid(IID_IDispatch), reinterpret_cast<void**>(&dispatch));
        if (FAILED(got) || !dispatch) {
            throw Error(QStringLiteral("Microsoft Word 未提供自动化接口：%1")
                            .arg(hresult_text(HRESULT(got))));
        }
        dispatch_ = std::make_unique<DispatchObject>(dispatch);
    }

    void put_property(const QString& name, const QVariant& value) override {
        dispatch_->put_property(name, value);
    }
    void call(const QString& method, const QVariantList& args) override {
        dispatch_->call(method, args);
    }
    std::unique_ptr<AutomationObject> object(const QString& member,
                                             const QVariantList& args) override {
        return dispatch_->object(member, args);
    }
    bool has_member(const QString& name) override { return dispatch_->has_member(name); }

private:
    // Destroyed in reverse: Word's objects are released before the filter and COM are undone
    // for this thread.
    ComApartment com_;
    MessageFilterRegistration filter_;
    std::unique_ptr<QAxObject> word_;
    std::unique_ptr<DispatchObject> dispatch_;
};

class ComWordAutomationFactory : public WordAutomationFactory {
public:
    std::unique_ptr<AutomationObject> create_application() override {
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
