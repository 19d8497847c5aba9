#pragma once

// Small steps the wizard's pages take on their controls.
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfListBox.h"

namespace wizardcontrols
{

// Empties a combo box's list and its text; a missing box is left alone.
inline void EmptyCombo(CIfComboBox* combo)
{
    if (combo == nullptr)
        return;
    if (combo->GetList() != nullptr)
        combo->GetList()->ResetContent();
    combo->SetText(CWStr());
}

} // namespace wizardcontrols
