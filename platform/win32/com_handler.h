// COM objects of our own for WebView2's completion and event handlers, and
// the release of the references the runtime hands out.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

namespace platform {

// A completion or event handler of WebView2 around a function.
template <typename Interface, typename... Args>
class Handler : public Interface {
public:
    Handler(const IID& iid, std::function<HRESULT(Args...)> function) : iid_(iid), function_(std::move(function)) {}
    virtual ~Handler() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

private:
    const IID iid_;
    std::function<HRESULT(Args...)> function_;
    LONG references_ = 1;
};

// Hands a new handler to a WebView2 call, which keeps its own reference.
template <typename Interface, typename... Args>
struct Made {
    Interface* handler;
    ~Made() { handler->Release(); }
    operator Interface*() const { return handler; }
};
template <typename Interface, typename... Args>
Made<Interface> make(const IID& iid, std::function<HRESULT(Args...)> function) {
    return Made<Interface>{new Handler<Interface, Args...>(iid, std::move(function))};
}

template <typename T>
void release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

}  // namespace platform
