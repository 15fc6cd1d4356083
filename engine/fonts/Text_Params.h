#pragma once

// CZelk_Font: the font of a text state, a value: the font's resource name in the resource
// dictionary in use (such as F1), its size, and the font resource, shared with the resource
// dictionary and the other text states that use it.
#include <memory>

#include "engine/objects/AString.h"

namespace Zelk {

class FontResource;

class CZelk_Font
{
public:
    // No name, size 0, no font.
    CZelk_Font() = default;
    // The name and the font, size 0.
    static CZelk_Font ConstructFromResource(const CAString& name, std::shared_ptr<FontResource> font)
    {
        CZelk_Font result;
        result.m_name = name;
        result.m_font = std::move(font);
        return result;
    }

    const CAString& GetName() const { return m_name; }
    float GetSize() const { return m_size; }
    const std::shared_ptr<FontResource>& GetFont() const { return m_font; }

private:
    CAString m_name;
    float m_size = 0.0f;
    std::shared_ptr<FontResource> m_font;
};

} // namespace Zelk
