/*
 * Keeps one 32-bit IO function value and the controls that show it in step. Open loads the
 * parameter's function entries, shows the panel and hands the value to SetIoValue, which fills the
 * hex box and has FollowValue set the function list, filter list and contacts from its bits. Typed
 * hex goes through OnHexTextChanged to FollowValue; a pick in a selector goes through
 * OnSelectorChanged, which composes a new value into the hex box.
 */
#include "CIOSettings.h"

#include "CLanguageManager.h"
#include "DialogUnits.h"
#include "IoFunctionValue.h"
#include "TextConvert.h"

#include <QKeyEvent>

namespace {

// The panel's place in the list, and its template size in dialog units.
constexpr QPoint kPosition(100, 25);
constexpr QSize kTemplateSize(316, 105);

} // namespace

CIOSettings::CIOSettings(QWidget* parent)
    : QFrame(parent), m_nameLabel(this), m_name(this), m_valueLabel(this), m_hexBox(this),
      m_functionLabel(this), m_functionList(this), m_filterLabel(this), m_filterList(this), m_aContact(this),
      m_bContact(this), m_okButton(this), m_cancelButton(this)
{
    setObjectName(QStringLiteral("ioSettings"));
    setFrameShape(QFrame::Box);
    // The panel lies over the list, so it paints its own background instead of letting the rows
    // show through.
    setAutoFillBackground(true);
    SetUpControls();
    LayOut();
    move(kPosition);
    hide();

    connect(&m_hexBox, &QLineEdit::textChanged, this, &CIOSettings::OnHexTextChanged);
    // activated and clicked fire only on the user's action, not on setCurrentIndex or setChecked,
    // so FollowValue can set the selectors without composing a value in turn.
    connect(&m_functionList, &QComboBox::activated, this, &CIOSettings::OnSelectorChanged);
    connect(&m_filterList, &QComboBox::activated, this, &CIOSettings::OnSelectorChanged);
    connect(&m_aContact, &QRadioButton::clicked, this, &CIOSettings::OnSelectorChanged);
    connect(&m_bContact, &QRadioButton::clicked, this, &CIOSettings::OnSelectorChanged);
    connect(&m_okButton, &QPushButton::clicked, this, &CIOSettings::OnOk);
    connect(&m_cancelButton, &QPushButton::clicked, this, &QWidget::hide);
}

void CIOSettings::SetUpControls()
{
    m_hexBox.setObjectName(QStringLiteral("hexBox"));
    m_functionList.setObjectName(QStringLiteral("functionList"));
    m_filterList.setObjectName(QStringLiteral("filterList"));
    m_aContact.setObjectName(QStringLiteral("aContact"));
    m_bContact.setObjectName(QStringLiteral("bContact"));
    m_okButton.setObjectName(QStringLiteral("okButton"));
    m_cancelButton.setObjectName(QStringLiteral("cancelButton"));
    m_name.setObjectName(QStringLiteral("parameterName"));

    m_nameLabel.setText(GetLangText(TextId::ParameterNameColumn));
    m_functionLabel.setText(GetLangText(TextId::IoFunctionLabel));
    m_filterLabel.setText(GetLangText(TextId::FilterTimeLabel));
    m_valueLabel.setText(GetLangText(TextId::ValueHexLabel));
    m_okButton.setText(GetLangText(TextId::OkButton));
    m_cancelButton.setText(GetLangText(TextId::CancelButton));
    m_aContact.setText(QStringLiteral("A Connect"));
    m_bContact.setText(QStringLiteral("B Connect"));
    m_okButton.setDefault(true);
    m_filterList.addItems(FilterTimeEntries());
    m_filterList.setCurrentIndex(0);
}

// Labels in a column on the left, their controls beside them, the contacts on the right, the buttons
// at the bottom right.
void CIOSettings::LayOut()
{
    const DialogUnits units(font());
    resize(units.Size(kTemplateSize.width(), kTemplateSize.height()));
    // Each label sits 2 units below its control's top: the value row puts its label at (7, 26) and
    // the hex box at (70, 24), in dialog units.
    const auto row = [&](QLabel& label, QWidget& control, int top, int width) {
        label.setGeometry(units.Rect(7, top + 2, 60, 10));
        control.setGeometry(units.Rect(70, top, width, 13));
    };
    row(m_nameLabel, m_name, 7, 160);
    row(m_valueLabel, m_hexBox, 24, 70);
    row(m_functionLabel, m_functionList, 41, 160);
    row(m_filterLabel, m_filterList, 58, 70);
    m_aContact.setGeometry(units.Rect(240, 24, 70, 12));
    m_bContact.setGeometry(units.Rect(240, 40, 70, 12));
    m_okButton.setGeometry(units.Rect(196, 84, 54, 15));
    m_cancelButton.setGeometry(units.Rect(256, 84, 54, 15));
}

void CIOSettings::Open(int row, uint16_t address, const QString& name, const IoFunctionLayout& layout,
                       int32_t value)
{
    // ShowParameter runs first because FollowValue chooses among the entries it loads; the panel
    // is shown and raised before SetIoValue puts the focus on the function list.
    m_row = row;
    m_address = address;
    ShowParameter(name, layout);
    show();
    raise();
    SetIoValue(value);
}

void CIOSettings::ShowParameter(const QString& name, const IoFunctionLayout& layout)
{
    m_name.setText(name);
    m_functions = IoFunctionEntries(layout, name);
    // An output has no input filter; a name of neither kind leaves the filter controls as they were.
    switch (IoKindOfName(name)) {
    case IoKind::Input:
        m_filterLabel.show();
        m_filterList.show();
        break;
    case IoKind::Output:
        m_filterLabel.hide();
        m_filterList.hide();
        break;
    case IoKind::None:
        break;
    }
}

void CIOSettings::SetIoValue(int32_t value)
{
    // The bits are kept unsigned: -1 is held as 0xFFFFFFFF, and Value() turns it back into -1.
    m_value = uint32_t(value);
    // Without the blocker the new text would reach OnHexTextChanged, which parses it again and
    // moves the focus to the hex box instead of the function list.
    const QSignalBlocker quiet(m_hexBox); // the selectors are set below
    m_hexBox.setText(HexText(m_value));
    FollowValue();
    m_functionList.setFocus();
}

// The selectors show the value's bits: a function code that no entry names shows as the entry of an
// unknown function, which keeps that code.
void CIOSettings::FollowValue()
{
    // The previous entries are kept so that the function list is rebuilt only when the entries
    // change or its count no longer matches them.
    const QStringList shown = m_choice.entries;
    m_choice = ChooseIoFunction(m_functions, m_value);
    if (m_choice.entries != shown || m_functionList.count() != shown.size()) {
        m_functionList.clear();
        m_functionList.addItems(m_choice.entries);
    }
    m_functionList.setCurrentIndex(m_choice.selected.value_or(-1));
    m_aContact.setChecked(!IsBContact(m_value));
    m_bContact.setChecked(IsBContact(m_value));
    // Filter bits that name no entry leave the filter list on its previous entry.
    if (const std::optional<int> entry = FilterEntryOf(FilterTimeEntries(), m_value))
        m_filterList.setCurrentIndex(*entry);
}

void CIOSettings::OnHexTextChanged(const QString& text)
{
    // Text that IsHexText rejects changes nothing; the last accepted value stays.
    if (!IsHexText(text))
        return;
    m_value = ParseHexText(text);
    FollowValue();
    m_hexBox.setFocus();
}

void CIOSettings::OnSelectorChanged()
{
    // An index of -1 (nothing selected) passes no code, the B contact is whatever A is not, and
    // the filter text goes along even while an output hides the filter controls.
    const int function = m_functionList.currentIndex();
    m_value = ComposeIoValue(m_value, function >= 0 ? std::optional(m_choice.CodeAt(function)) : std::nullopt,
                             !m_aContact.isChecked(), m_filterList.currentText());
    // Setting the text fires textChanged, so OnHexTextChanged can read the composed value back
    // through FollowValue.
    m_hexBox.setText(HexText(m_value));
}

void CIOSettings::OnOk()
{
    // Hidden before the signal, so a receiver already sees the panel closed.
    hide();
    emit WM_SET_ROW_VALUE(m_row, m_address, Value());
}

void CIOSettings::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        OnOk();
    } else if (event->key() == Qt::Key_Escape) {
        event->accept();
        hide();
    } else {
        QFrame::keyPressEvent(event);
    }
}
