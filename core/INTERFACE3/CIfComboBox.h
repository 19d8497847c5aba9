#pragma once

#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfListBox.h"

#include <cstdint>

class CIfComboBox;

// Sent to the dialog as (5, control id, line) when the choice or the field's text changes.
inline constexpr int32_t IfComboChanged = 5;

// The combo box's field: reports the combo box as its parent and its notifications to it.
class CIfComboEdit final : public CIfEdit
{
public:
    explicit CIfComboEdit(CIfComboBox* owner) : m_owner(owner) {}
    CIfWindow* GetParent() override;
    int32_t Notify(int32_t code, int32_t value) override;
    int32_t OnLButtonClick(int32_t x, int32_t y, uint32_t flags) override;
    // The field's focus is the combo box's focus child.
    int32_t SetFocus(int32_t capture) override;
    void Disown() { m_owner = nullptr; }

private:
    CIfComboBox* m_owner;
};

// The combo box's list: its selection changes go to the combo box, those made by keys as the complemented line.
class CIfComboList final : public CIfListBox
{
public:
    explicit CIfComboList(CIfComboBox* owner) : m_owner(owner) {}
    CIfWindow* GetParent() override;
    int32_t Notify(int32_t code, int32_t param) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t SetFocus(int32_t capture) override;
    void Disown() { m_owner = nullptr; }

private:
    CIfComboBox* m_owner;
    bool m_byKey = false;
};

// The combo box's drop button: a press opens or closes the list.
class CIfComboButton final : public CIfButton
{
public:
    explicit CIfComboButton(CIfComboBox* owner) : m_owner(owner) {}
    CIfWindow* GetParent() override;
    int32_t Notify(int32_t code, int32_t param) override;
    int32_t SetFocus(int32_t capture) override;
    void Disown() { m_owner = nullptr; }

private:
    CIfComboBox* m_owner;
};

// A text field with a list of choices: simple (the list always shown), drop-down, or drop-down list (a read-only
// field). It holds, places, routes and draws its three children itself.
class CIfComboBox : public CIfControl
{
public:
    inline static constexpr uint32_t KindMask = 0x30000;
    inline static constexpr uint32_t SimpleKind = 0x10000;
    inline static constexpr uint32_t DropDownKind = 0x20000;
    inline static constexpr uint32_t DropListKind = 0x30000;
    inline static constexpr uint32_t CaptureFlag = 0x40000;
    inline static constexpr uint32_t MarkupFlag = 0x80000;
    // Template styles.
    inline static constexpr uint32_t SimpleStyle = 1;
    inline static constexpr uint32_t DropDownStyle = 2;
    inline static constexpr uint32_t DropDownListStyle = 3;
    inline static constexpr uint32_t MarkupStyle = 0x400;
    // Entries of the part list of the combo's look.
    inline static constexpr int32_t ButtonPart = 0;
    inline static constexpr int32_t ListPart = 1;

    CIfComboBox() = default;
    ~CIfComboBox() override;

    int32_t Create(uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id, CIfStyleSet* styleSet);
    int32_t GetCurSel() const;
    int32_t SelectItem(int32_t index);
    virtual int32_t OnListNotify(int32_t code, int32_t index);
    virtual int32_t OnEditNotify(int32_t code, int32_t value);
    virtual int32_t ToggleDropDown(int32_t keep);

    CIfEdit* GetEdit() const { return m_pEdit; }
    CIfListBox* GetList() const { return m_pList; }
    CIfButton* GetDropButton() const { return m_pButton; }
    bool IsListShown() const;

    const CWStr& GetText() const override;
    int32_t SetText(const CWStr& text) override;
    int32_t Enable(int32_t enable) override;
    // Shows or hides the field, the button and the list with the combo box (a drop-down list stays closed).
    int32_t Show(int32_t show) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    CIfWindow* ChildFromPoint(int32_t x, int32_t y, uint32_t flags) override;
    CIfWindow* GetChild(int32_t index) override;
    CIfWindow* GetFocusChild(int32_t& capture) override;
    void SetFocusChild(CIfWindow* child, int32_t capture) override;
    int32_t OnFocus(int32_t gained) override;
    int32_t OnLButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonClick(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t flags) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnKeyUp(uint32_t key, uint32_t flags) override;
    void Destroy() override;

private:
    bool IsDropDown() const { return (m_flags & DropDownKind) != 0; }
    void HideList();
    void ShowParts(int32_t show);
    // Gives up the dialog's focus (which closes a drop-down list).
    void LoseFocus();

    CIfComboEdit* m_pEdit = nullptr;
    CIfComboList* m_pList = nullptr;
    CIfComboButton* m_pButton = nullptr;
    CIfWindow* m_pFocusChild = nullptr;
};
