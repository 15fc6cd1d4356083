#pragma once

// Whether a view still warns that typed characters have no glyph in any font: on until the user
// leaves the warning with OK and its "Do not show this message next time" box ticked. One per view,
// never shared or stored.
namespace Zelk::App {

class MissingGlyphWarning
{
public:
    bool IsShown() const { return m_shown; }
    // The warning ended: with OK and the box ticked it is silenced; Escape or the close box keep it.
    void OnEnded(bool ok, bool ticked)
    {
        if (ok && ticked)
            m_shown = false;
    }

private:
    bool m_shown = true;
};

} // namespace Zelk::App
