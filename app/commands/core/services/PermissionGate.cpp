#include "app/commands/core/services/PermissionGate.h"

namespace Zelk::App {

namespace {

constexpr PermissionRefusal kRefusals[kPermissionOperationCount] = {
    {3552, 3574}, // high-quality print
    {3553, 3574}, // print
    {3554, 3585}, // page insert
    {3555, 3588}, // page rotate
    {3556, 3581}, // page delete
    {3557, 3587}, // page move or replace
    {3558, 3579}, // copy
    {3559, 3580}, // cut
    {3560, 3586}, // content modification
    {3561, 3585}, // paste
    {3562, 3585}, // image insert
    {3563, 3582}, // font change
    {3564, 3576}, // attachments
    {3565, 3586}, // document properties
    {3566, 3583}, // bring to front
    {3567, 3584}, // send to back
    {3568, 3575}, // annotations
    {3569, 3577}, // convert to Word
    {3570, 3578}, // convert to images
    {3560, 3586}, // links
    {3560, 3586}, // stamps
    {3558, 3579}, // snapshot
    {3560, 3586}, // annotation line width and colour
    {3560, 3586}, // image resolution
};

bool InRange(int32_t type)
{
    return type >= 0 && type < kPermissionOperationCount;
}

} // namespace

PermissionRefusal RefusalOf(int32_t type)
{
    return InRange(type) ? kRefusals[type] : PermissionRefusal{};
}

bool PermissionGate::PermitsOperation(int32_t permissions, int32_t type)
{
    const auto has = [permissions](int32_t bit) { return (permissions & bit) != 0; };
    switch (static_cast<PermissionOperation>(type)) {
    case PermissionOperation::PrintHighQuality:
        return has(kPermitHighQualityPrint);
    case PermissionOperation::Print:
        return has(kPermitPrint);
    case PermissionOperation::InsertPages:
    case PermissionOperation::RotatePages:
    case PermissionOperation::DeletePages:
        return has(kPermitAssemble) || has(kPermitModify);
    case PermissionOperation::Copy:
    case PermissionOperation::Snapshot:
        return has(kPermitCopy) || has(kPermitAccessibility);
    case PermissionOperation::Cut:
        return (has(kPermitCopy) || has(kPermitAccessibility)) && has(kPermitModify);
    case PermissionOperation::ModifyAnnotations:
        return has(kPermitAnnotations);
    case PermissionOperation::ConvertToWord:
    case PermissionOperation::ConvertToImage:
        return has(kPermitCopy);
    default:
        return InRange(type) ? has(kPermitModify) : true;
    }
}

void PermissionGate::Init(int32_t permissions, bool fullAccess)
{
    m_permissions = permissions;
    m_fullAccess = fullAccess;
    m_promptSet = 0xFFFFFFFFu;
}

bool PermissionGate::IsAllowed(int32_t type, bool prompt)
{
    if (m_fullAccess)
        return true;
    const bool allowed = PermitsOperation(m_permissions, type);
    if (!allowed && prompt)
        Prompt(type);
    return allowed;
}

bool PermissionGate::ShouldPrompt(int32_t type) const
{
    // The set has one bit per type the gate can refuse; any other type has no message to switch
    // off (and must not shift past the set's width).
    if (type < 0 || type >= 32)
        return true;
    return (m_promptSet >> type) & 1u;
}

void PermissionGate::Prompt(int32_t type)
{
    if (!ShouldPrompt(type) || !m_prompt || !InRange(type))
        return;
    if (!m_prompt->ShowRefusal(type, RefusalOf(type)))
        m_promptSet &= ~(1u << type);
}

} // namespace Zelk::App
