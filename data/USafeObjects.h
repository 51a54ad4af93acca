#pragma once
// A reference-counted guard that frees its object when the last copy of the guard goes,
// so that a local object is freed on every way out of a scope.

#include <memory>

template <typename T>
class TAutoFree {
public:
    explicit TAutoFree(T* object) : FObject(object) {}
    T* Data() const { return FObject.get(); }

private:
    std::shared_ptr<T> FObject;
};

template <typename T>
TAutoFree<T> AutoFree(T* object) {
    return TAutoFree<T>(object);
}
