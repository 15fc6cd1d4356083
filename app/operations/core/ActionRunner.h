#pragma once

// ActionRunner: what a document view does with a PDF action chain (a link, a bookmark, a form
// field's trigger, the open action, a script): navigation in this or another document, opening
// files and addresses with the desktop's opener, the form's reset, import and submit, and
// JavaScript in the document's script context. It keeps no state; the view, the documents, the
// process starter, the prompter and the script host are borrowed through small interfaces, so
// that it runs without a window. Whatever a document names is checked before it leaves the
// program: programs and scripts are never started (judged by what the target is, whatever its
// name or address says), other files and addresses are opened only after the user agreed, unless
// a click on a web or mail address asked for exactly that one. Within one chain, the targets after
// the first ask once for all of them, and at most kMaxChainTargets leave the program.
#include <optional>
#include <string>
#include <vector>

namespace Zelk {
class CPDF_Destination;
class PDFAction;
class PDFActionTree;
} // namespace Zelk

namespace Zelk::App {

class DocumentCore;
class ScriptHost;
class Spawner;
class UserPrompter;

// What the actions use of a view showing a document.
class ActionView
{
public:
    virtual ~ActionView() = default;
    virtual void GoToDestination(const CPDF_Destination& destination) = 0;
    // false: the annotation windows are laid out anew.
    virtual void InvalidateAnnotations(bool drop) = 0;
    virtual void Update() = 0;
    virtual void UpdateCaret() = 0;
};

// The program's open documents.
class ActionDocuments
{
public:
    virtual ~ActionDocuments() = default;
    // Opens the PDF file (UTF-8) as a document of the program, or activates it when it is open;
    // the document's views, empty when it did not open (its open told the user why).
    virtual std::vector<ActionView*> OpenDocument(const std::string& path) = 0;
};

struct ActionEnvironment
{
    DocumentCore& document;   // the view's document
    std::string documentPath; // its file, UTF-8
    ActionView& view;
    ActionDocuments& documents;
    Spawner& spawner;
    UserPrompter& prompter;
    ScriptHost& scripts;
    // Launch actions end without a word (a document shown inside another program's window: no
    // question may appear over that program, and the document starts nothing).
    bool refuseLaunch = false;
};

// Whether this process refuses Launch actions (the embedded viewers' instance); set at start-up.
void SetLaunchActionsRefused(bool refused);
bool LaunchActionsRefused();

// The most files and addresses one chain hands to the desktop.
inline constexpr int kMaxChainTargets = 3;

class ActionRunner
{
public:
    explicit ActionRunner(const ActionEnvironment& environment) : m_env(environment) {}

    // Runs the chain's actions in order; empty nodes and actions whose class does not match
    // their type are skipped. userInitiated: a click on a link or bookmark started the chain
    // (not an open action, a field's event or a script). Engine exceptions reach the caller.
    void Execute(const PDFActionTree& tree, bool userInitiated);

private:
    void RunAction(const PDFAction& action, bool userInitiated);
    void GoTo(const PDFAction& action);
    void GoToR(const PDFAction& action);
    void GoToE(const PDFAction& action);
    void Launch(const PDFAction& action);
    void Uri(const PDFAction& action, bool userInitiated);
    void ResetForm(const PDFAction& action);
    void ImportData(const PDFAction& action);
    void SubmitForm(const PDFAction& action);
    void JavaScript(const PDFAction& action);

    // Opens the PDF file in the program, asking first when it lies outside the document's
    // folder; the opened document's views.
    std::vector<ActionView*> OpenPdf(const std::string& path);
    // Hands the target to the desktop's opener.
    void OpenWithDesktop(const std::string& target);
    // Whether the chain's next target may leave the program: the first after the question (or
    // the click's consent), the later ones after one question for them all, none beyond the cap.
    bool MayLeave(const std::u16string& question, bool clickCovers);
    // Whether the path lies in the document's folder or below.
    bool IsInDocumentFolder(const std::string& path) const;

    // What the chain being run has let leave the program so far.
    struct ChainState
    {
        int leaving = 0;
        int started = 0;
        std::optional<bool> rest;
    };

    ActionEnvironment m_env;
    ChainState m_chain;
    int m_depth = 0;
};

} // namespace Zelk::App
