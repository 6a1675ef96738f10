/*
 * Looks up the layout table of a variant and uses it in two ways: replaying its steps on a
 * console, or asking its owner map which slot a cell belongs to. Both callers test the lookup for
 * null.
 */
#include "editor/Preview.h"

#include "console/Console.h"
#include "editor/Layout.h"

namespace tintlab {

const PreviewLayout* LayoutFor(LayoutVariant variant) {
    switch (variant) {
    case LayoutVariant::Bt260: return &kLayout260;
    case LayoutVariant::XeR1: return &kLayoutXeR1;
    case LayoutVariant::XeR5: return &kLayoutXeR5;
    }
    return nullptr;
}

int WorkAreaAt(LayoutVariant variant, int column, int row) {
    const PreviewLayout* layout = LayoutFor(variant);
    return layout != nullptr ? layout->owners.At(column, row) : 0;
}

void DrawPreview(Console& console, const ColourSet& colours) {
    const PreviewLayout* layout = LayoutFor(colours.variant);
    if (layout == nullptr) return;
    for (const LayoutStep& step : layout->steps) {
        // Slot numbers start at 1 and the array at 0, so a select step for slot 12 reads
        // slots[11].
        if (step.kind == StepKind::Select) {
            // Passed whole; the console keeps the low eight bits.
            console.SetAttribute(colours.slots[step.slot - 1u]);
        } else {
            console.GotoXY(step.column, step.row);
            console.WriteText(step.text.c_str());
        }
    }
}

}  // namespace tintlab
