#pragma once
// List cells made from a file and bound by index, on the engine's recycling list.
//
//   // The cell: a component derived from ListCell, registered with its file.
//   class LevelItem : public CoreUI::ListCell {
//   public:
//       Engine::Ref<Engine::Text> txtLevel;
//       void SetData(const LevelInfo& info);
//       void BtnLevel();                   // "onClick": "BtnLevel"; index() says which entry
//       static void Bind(CoreUI::Bindings<LevelItem>& b);
//   };
//   CoreUI::RegisterPartFile<LevelItem>("UI/Menu/LevelItem");
//
//   // The screen: {"name": "levelList", "scrollList": {"cell": "UI/Menu/LevelItem", ...}}
//   CoreUI::CellList<LevelItem> levelList;  // b.Field("levelList", &MainBoard::levelList)
//   levelList.Show(200, [this](LevelItem& cell, int index) { cell.SetData(levels[index]); });
//   levelList.JumpTo(std::max(1, unlockMax - 8));
//
// Binding fails the load (ScreenFileError naming the file, the node and the field) when the
// node has no list, its list has no "cell" file, or the cell file's component is not T.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/scroll_list.h"
#include "ui/screen_file.h"

namespace CoreUI {

// The component of a list cell: the list tells it the index it shows.
class ListCell : public Engine::Component {
public:
    // The entry this cell shows (-1 before its first bind).
    [[nodiscard]] int index() const { return index_; }

private:
    friend class CellSource;
    int index_ = -1;
};

// Sits on a list whose cells come from a file: the file's component and the screen's bind.
class CellSource final : public Engine::Component {
public:
    std::string file;
    const std::type_info* type = nullptr;  // the cells' component; null: none registered
    std::function<Engine::Component*(Engine::GameObject& root)> make;
    // The screen's; shared, so a bind that sets a new one (Show) keeps running to its end.
    std::shared_ptr<const std::function<void(ListCell& cell, int index)>> bind;

    Engine::GameObject* MakeCell(Engine::GameObject* content) const;
    void BindCell(Engine::GameObject* cell, int index) const;
};

// Makes `list` build its cells from `file` (with the component the file is registered with).
void UseCellFile(Engine::ScrollList& list, const std::string& file);

// Throws unless the node holds a list whose cells are `type`.
void CheckCellList(const ScreenTree::Node& node, const std::string& field, const ScreenTree& tree,
                   const std::type_info& type);

// A screen's typed view of a list of T cells; bound from the list's node by name.
// Reuse: a cell's tweens finish and its routines stop before it shows another index; bind sets all.
template <class T>
class CellList {
    static_assert(std::is_base_of_v<ListCell, T>, "list cells derive from CoreUI::ListCell");

public:
    using BindCell = std::function<void(T& cell, int index)>;

    // Shows `count` entries: each cell in view now, and every one coming into view later, is
    // given to `bind` with the index it shows.
    void Show(int count, BindCell bind) {
        if (CellSource* source = source_.Get())
            source->bind = std::make_shared<const std::function<void(ListCell&, int)>>(
                [bind = std::move(bind)](ListCell& cell, int index) {
                    if (auto* t = dynamic_cast<T*>(&cell)) bind(*t, index);
                });
        if (Engine::ScrollList* l = list_.Get()) l->SetCount(count);
    }
    // Scrolls without animation so that cell `index` starts at the top (left) edge, as far as
    // the ends allow.
    void JumpTo(int index) {
        if (Engine::ScrollList* l = list_.Get()) l->JumpTo(index);
    }
    // Binds every cell in view again (the entries changed, not their number).
    void Refresh() {
        if (Engine::ScrollList* l = list_.Get()) l->RefreshCells();
    }
    [[nodiscard]] int count() const { return list_ ? list_->count() : 0; }
    // The cell showing `index`, when it is in view.
    [[nodiscard]] T* CellFor(int index) const {
        Engine::GameObject* cell = list_ ? list_->CellFor(index) : nullptr;
        return cell ? cell->GetComponent<T>() : nullptr;
    }
    [[nodiscard]] Engine::ScrollList* list() const { return list_.Get(); }

    // Binding from a screen file (Bindings<S>::Field).
    void BindNode(const ScreenTree::Node& node, const std::string& field, const ScreenTree& tree) {
        CheckCellList(node, field, tree, typeid(T));
        list_ = node.object->GetComponent<Engine::ScrollList>();
        source_ = node.object->GetComponent<CellSource>();
    }

private:
    Engine::Ref<Engine::ScrollList> list_;
    Engine::Ref<CellSource> source_;
};

}  // namespace CoreUI
