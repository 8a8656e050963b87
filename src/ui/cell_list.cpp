/*
 * Lets a scrolling list build its cells from a screen file and tells each cell which index it
 * shows. UseCellFile puts a CellSource on the list's node and gives the list two callbacks that
 * reach it when a cell is to be made or bound. CheckCellList tests at load time that the cells
 * have the component type a screen expects.
 */
#include "ui/cell_list.h"

namespace CoreUI {

Engine::GameObject* CellSource::MakeCell(Engine::GameObject* content) const {
    Engine::GameObject* cell = content->AddChild("Cell");
    // Built inactive: the component's Awake comes when the list shows the cell, fields set.
    cell->SetActive(false);
    if (make)
        make(*cell);
    else
        ScreenFiles::Build(file, *cell);
    return cell;
}

void CellSource::BindCell(Engine::GameObject* cell, int index) const {
    auto* c = cell->GetComponent<ListCell>();
    if (!c) return;
    // Set before the callback runs, so index() already agrees with the index passed to bind.
    c->index_ = index;
    if (auto keep = bind) (*keep)(*c, index);
}

void UseCellFile(Engine::ScrollList& list, const std::string& file) {
    Engine::GameObject* node = list.gameObject();
    auto* source = node->GetComponent<CellSource>();
    if (!source) source = node->AddComponent<CellSource>();
    source->file = file;
    if (const ScreenFiles::Entry* entry = ScreenFiles::FindEntry(file)) {
        source->type = entry->type;
        source->make = entry->make;
    }
    // The callbacks hold a Ref, not the pointer: once the component is gone, making a cell returns
    // null and binding does nothing.
    Engine::Ref<CellSource> ref(source);
    list.SetCellFactory(
        [ref](Engine::GameObject* content) -> Engine::GameObject* {
            CellSource* s = ref.Get();
            return s ? s->MakeCell(content) : nullptr;
        },
        [ref](Engine::GameObject* cell, int index) {
            if (CellSource* s = ref.Get()) s->BindCell(cell, index);
        });
}

void CheckCellList(const ScreenTree::Node& node, const std::string& field, const ScreenTree& tree,
                   const std::type_info& type) {
    // The order matters: Fail throws, so each test relies on the ones before it, and type is
    // dereferenced only once it is known to be set.
    if (!node.object->GetComponent<Engine::ScrollList>())
        tree.Fail(node.path, field, "the node has no scrollList");
    auto* source = node.object->GetComponent<CellSource>();
    if (!source) tree.Fail(node.path, field, "its scrollList has no \"cell\" file");
    if (!source->type)
        tree.Fail(node.path, field,
                  "its cells (\"" + source->file +
                      "\") have no component; register the file with "
                      "RegisterPartFile<" +
                      TypeName(type) + ">");
    if (*source->type != type)
        tree.Fail(node.path, field,
                  "its cells (\"" + source->file + "\") are " + TypeName(*source->type) + ", not " +
                      TypeName(type));
}

}  // namespace CoreUI
