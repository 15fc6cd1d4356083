#pragma once

// ActionListModel: the action list without its window: the kind chosen to add, the buttons'
// enabling, and the edits of the chain (add, up, down, delete, delete all) with the selection
// they leave. A list without a chain adds nothing and has no rows.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/operations/core/ActionTreeController.h"

namespace Zelk::App {

// The kinds of action the list adds, in the order of its type list.
enum class ActionKind : int32_t
{
    kNone = -1,
    kWebPage = 0,
    kFile = 1,
    kPage = 2,
    kJavaScript = 3,
};

// The UI texts of the type list, in ActionKind order ("JavaScript" for the last).
inline constexpr std::array<uint32_t, 4> kActionKindTexts = {5555, 5574, 5576, 7300};

struct ActionButtons
{
    bool add = false;
    bool up = false;
    bool down = false;
    bool remove = false;
    bool removeAll = false;
    bool operator==(const ActionButtons&) const = default;
};

class ActionListModel
{
public:
    using Node = ActionTreeController::Node;

    // A new controller over the chain; its first action selected and at the top.
    void SetActions(std::shared_ptr<PDFActionTree> tree);
    std::shared_ptr<PDFActionTree> GetActions() const
    {
        return m_controller ? m_controller->GetTree() : nullptr;
    }
    // Null until a chain is set.
    ActionTreeController* GetController() const { return m_controller.get(); }

    void SelectKind(ActionKind kind) { m_kind = kind; }
    ActionKind GetKind() const { return m_kind; }
    ActionButtons GetButtons() const;

    Node* GetSelected() const { return m_controller ? m_controller->GetSelected() : nullptr; }
    void Select(Node* node);

    // Appends an action; false (nothing added) without a chain.
    bool AddUri(const std::string& uri);
    bool AddLaunch(const std::string& path);
    bool AddJavaScript(const std::string& script);

    // The selected action one place earlier (it becomes the top row when it passes it); nothing
    // for the first.
    void MoveUp();
    // The selected action one place later; nothing for the last.
    void MoveDown();
    // Removes the selected action and selects its previous sibling, else the new first action.
    void Delete();
    // Removes every action; nothing stays selected.
    void DeleteAll();

private:
    std::unique_ptr<ActionTreeController> m_controller;
    ActionKind m_kind = ActionKind::kNone;
};

} // namespace Zelk::App
