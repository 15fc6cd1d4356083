#pragma once

// The module the conversation asks: is an application (of a version) running, and close it. The
// module makes a fresh closer for every call, so that a browser's process list is never older
// than the question.
#include <memory>

#include "installer/core/Closers.h"
#include "installer/core/OfficeAutomation.h"

namespace Zelk::Installer {

class InteractionModule
{
public:
    virtual ~InteractionModule() = default;
    virtual bool IsRunning(int application, int version) = 0;
    virtual void Close(int application, int version) = 0;
};

class SameLevelInteractionModule final : public InteractionModule
{
public:
    // The automation is borrowed and outlives the module.
    explicit SameLevelInteractionModule(OfficeAutomation& automation) : m_automation(automation) {}

    // Makes the closer of the application code the current one; false (the current closer kept)
    // for an unknown code.
    bool SelectCloser(int application);
    // False for an unknown application or version code.
    bool IsRunning(int application, int version) override;
    // Does nothing for an unknown application or version code.
    void Close(int application, int version) override;

    Closer* CurrentCloser() const { return m_closer.get(); }

private:
    OfficeAutomation& m_automation;
    std::unique_ptr<Closer> m_closer;
};

} // namespace Zelk::Installer
