/*
 * Wraps a list of paths in a reference-counted object that gives it out through IDropListData. The
 * list is fixed at construction, and each GetDropList call copies it into the caller's vector.
 */
#include "shell/contextmenu/DropList.h"

#include <atomic>
#include <memory>

namespace Zelk::Shell {

namespace {

class DropList final : public IDropListData
{
public:
    explicit DropList(std::vector<std::string> paths) : m_paths(std::move(paths)) {}

    HRESULT QueryInterface(const Com::IID& iid, void** object) override
    {
        if (!object)
            return Com::E_POINTER;
        if (iid != Com::IID_IUnknown && iid != IID_IDropListData) {
            *object = nullptr;
            return Com::E_NOINTERFACE;
        }
        *object = static_cast<IDropListData*>(this);
        AddRef();
        return Com::S_OK;
    }
    uint32_t AddRef() override { return ++m_count; }
    uint32_t Release() override { return Com::ReleaseReference(this, m_count); }
    HRESULT GetDropList(std::vector<std::string>* paths) override
    {
        if (!paths)
            return Com::E_POINTER;
        *paths = m_paths;
        return Com::S_OK;
    }

private:
    std::atomic<uint32_t> m_count{0};
    std::vector<std::string> m_paths;
};

} // namespace

// The count starts at 0, so the AddRef here supplies the caller's reference. Releasing the
// unique_ptr leaves the object's life to that count alone.
Com::ComPtr<IDropListData> MakeDropList(std::vector<std::string> paths)
{
    Com::ComPtr<IDropListData> list(std::make_unique<DropList>(std::move(paths)).release());
    list->AddRef();
    return list;
}

} // namespace Zelk::Shell
