#pragma once

// SignatureStatusModel: what the signature properties show of one signature, computed from its
// validator: the three status lines and the status picture, who signed, when the signer's
// certificate became valid, the reason and the signed revision, and whether the signed version
// can be opened. The validator is borrowed (the signature field owns it) and may be null: a
// widget without one shows no values.
#include <cstdint>
#include <string>

namespace Zelk {
class SignatureValidator;
}

namespace Zelk::App {

struct SignatureStatusView
{
    bool hasValues = false; // false without a validator: the captions alone
    int32_t status = 4;
    // UI text ids of the three status lines and the PNG resource of the picture.
    uint32_t lines[3] = {0, 0, 0};
    uint16_t picture = 0;
    std::u16string signedBy;
    std::u16string date;
    std::u16string reason;
    std::u16string location;
    std::u16string contact;
    std::u16string revision;
    bool canViewSignedVersion = false;
};

class SignatureStatusModel
{
public:
    static constexpr uint32_t kUnknownText = 5953;

    explicit SignatureStatusModel(Zelk::SignatureValidator* validator) : m_validator(validator) {}

    // Validates anew and gives what the dialog shows.
    SignatureStatusView Refresh();
    // Writes the signed revision to a new file of the engine's temporary folder; its path (UTF-8),
    // empty when nothing was written.
    std::string SaveSignedVersion();

    Zelk::SignatureValidator* GetValidator() const { return m_validator; }

private:
    Zelk::SignatureValidator* m_validator;
};

} // namespace Zelk::App
