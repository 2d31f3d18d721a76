/*
 * Builds the key mapping page and keeps it in step with the service. Clicks and captured keys are
 * sent to KeyMappingService; its changed signal leads to _rebuild, which writes the service's
 * state back into tiles, caps, clear buttons and marks. The only editing state held here is
 * m_listening, the input being captured, and _setListening alone changes it because the
 * application-wide event filter must come and go with it. Key presses reach _onKey from event()
 * when the panel has the focus and from eventFilter() when one of its children has it.
 */
#include "key_mapping_panel.h"

#include "binding_layout.h"
#include "desk_button.h"
#include "desk_card.h"
#include "desk_label.h"
#include "icon_widgets.h"
#include "key_cap.h"
#include "key_catalogue.h"
#include "key_mapping_service.h"
#include "metrics.h"
#include "mode_tile.h"
#include "palette.h"
#include "physical_key.h"
#include "page_host.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The number is a position in bindingGroups(), so reordering the groups there means changing these
// cases too. The fifth group, 4, takes the default.
Icon groupSymbol(int group)
{
    switch (group) {
    case 0: return Icon::gamepad;
    case 1:
    case 2: return Icon::radioChecked; // a stick seen from above
    case 3: return Icon::videogameAsset;
    default: return Icon::radioUnchecked;
    }
}

// Replaces the system's hint while the mode is controller; see _rebuild.
const QString controllerHint = QStringLiteral(
    "Key bindings are off in Xbox Controller mode. Choose Keyboard or Both to use them.");

} // namespace

// m_keysHint has to be set before the body runs, since the _rebuild at the end already reads it.
KeyMappingPanel::KeyMappingPanel(KeyMappingService &service, PageHost &host, QWidget *parent)
    : QWidget(parent), m_service(service), m_host(host), m_keysHint(windowsSetupAdvice().keysHint({}))
{
    // The panel is the page's focus handle; it asks for the focus when a capture starts.
    setFocusPolicy(Qt::ClickFocus);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(DeskLabel::sectionCaption(QStringLiteral("OUTPUT MODE"), this));
    column->addSpacing(metrics::keymapCaptionGap);
    column->addWidget(_modeSection());
    column->addSpacing(metrics::keymapHintGap);
    column->addWidget(_hintLine());
    column->addSpacing(metrics::keymapSectionGap);
    column->addWidget(_bindingsHeader());
    column->addSpacing(metrics::keymapBindingsCaptionGap);

    // The area and its column layout come first: _groupCard parents each card to the area, and
    // _layoutColumns later fills the layout with cards. The order here is therefore area, cards,
    // columns.
    m_groupsArea = new QWidget(this);
    m_columns = new QHBoxLayout(m_groupsArea);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(metrics::bindingColumnGap);
    for (int g = 0; g < 5; ++g)
        m_cards[g] = _groupCard(g);
    column->addWidget(m_groupsArea);
    column->addStretch(1);

    // m_columnCount starts at 0, so this first call places the cards for any count above 0. The
    // width is provisional; resizeEvent calls again with the real one.
    _layoutColumns(width());
    connect(&m_service, &KeyMappingService::changed, this, &KeyMappingPanel::_rebuild);
    // The page loses the focus (to something outside it, or with the window): no capture.
    // Between the panel and its key caps the focus stays with the page.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // A null now, as when the window loses activation, also ends the capture. Focus moving
        // from one key cap to another, or to the panel itself, does not.
        if (m_listening && !(now && (now == this || isAncestorOf(now))))
            _setListening(std::nullopt);
    });
    // No change has been signalled yet, so the first fill is done by hand. It needs the tiles,
    // hint line and input rows to exist.
    _rebuild();
}

KeyMappingPanel::~KeyMappingPanel()
{
    // A capture may still be running when the page goes away. Without one this does nothing, as Qt
    // ignores the removal of a filter that is not installed.
    qApp->removeEventFilter(this);
}

QString KeyMappingPanel::hintText() const { return m_hintText->text(); }

void KeyMappingPanel::setKeysHint(const KeysHint &hint)
{
    // In controller mode the new hint is only stored; it appears once the mode sends keys again.
    m_keysHint = hint;
    _rebuild();
}

QColor KeyMappingPanel::hintSymbolColor() const { return m_hintSymbol->color(); }

// --- sections ---------------------------------------------------------------------------

QWidget *KeyMappingPanel::_modeSection()
{
    struct TileDef {
        OutputMode mode;
        Icon symbol;
        const char *title;
        const char *description;
    };
    // The order of this list does not decide where a tile ends up: each is stored under its mode's
    // numeric value.
    const TileDef defs[] = {
        {OutputMode::controller, Icon::gamepad, "Xbox Controller", "For games with controller support"},
        {OutputMode::keyboard, Icon::keyboard, "Keyboard", "For games that only accept a keyboard"},
        {OutputMode::both, Icon::join, "Both", "Controller and keys at the same time"},
    };
    for (const auto &d : defs) {
        auto *tile = new ModeTile(d.symbol, QString::fromUtf8(d.title), QString::fromUtf8(d.description));
        const OutputMode mode = d.mode;
        // The click does not mark the tile itself. The mark follows from the service's
        // notification, so it shows the mode the service really holds.
        connect(tile, &QAbstractButton::clicked, this, [this, mode] { m_service.setMode(mode); });
        // The enumerators must stay within 0 to 2, because _rebuild compares this same index with
        // the current mode.
        m_tiles[static_cast<int>(mode)] = tile;
    }
    m_tileRow = new ModeTileRow(m_tiles, this);
    return m_tileRow;
}

QWidget *KeyMappingPanel::_hintLine()
{
    auto *line = new QWidget(this);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(metrics::keymapHintIconGap);
    // Symbol and text start out neutral and empty; _rebuild gives them their colour and words.
    m_hintSymbol = new IconView(Icon::info, metrics::keymapHintIconSize, palette::textFaint, line);
    row->addWidget(m_hintSymbol, 0, Qt::AlignTop);
    m_hintText = new DeskLabel(QString(), type::TextStyle::small, line);
    row->addWidget(m_hintText, 1);
    return line;
}

QWidget *KeyMappingPanel::_bindingsHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(metrics::keymapHeaderButtonGap);
    row->addWidget(DeskLabel::sectionCaption(QStringLiteral("KEY BINDINGS"), header), 1);
    auto *reset = new DeskButton(QStringLiteral("Reset to defaults"), Icon::restart, DeskButtonKind::quiet, true, header);
    // Reset goes straight to the service, whereas Clear all takes the route through _clearAll,
    // which offers an undo.
    connect(reset, &QAbstractButton::clicked, this, [this] { m_service.resetDefaults(); });
    row->addWidget(reset);
    auto *clearAll = new DeskButton(QStringLiteral("Clear all"), Icon::backspace, DeskButtonKind::quiet, true, header);
    connect(clearAll, &QAbstractButton::clicked, this, [this] { _clearAll(); });
    row->addWidget(clearAll);
    return header;
}

QWidget *KeyMappingPanel::_groupCard(int group)
{
    // group must be a valid index, 0 to 4 as the constructor passes it; nothing checks it here.
    const BindingGroup &g = bindingGroups()[static_cast<std::size_t>(group)];
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(metrics::bindingCardPadLeft, metrics::bindingCardPadTop, metrics::bindingCardPadRight,
                          metrics::bindingCardPadBottom);
    v->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(metrics::bindingCardHeadGap);
    head->addWidget(new IconView(groupSymbol(group), metrics::bindingCardIconSize, palette::textFaint, content));
    head->addWidget(new DeskLabel(utf8(g.title), type::TextStyle::strong, DeskLabel::Mode::elided, content), 1);
    v->addLayout(head);
    v->addSpacing(metrics::bindingCardHeadToRows);
    for (PadInput input : g.inputs)
        v->addWidget(_inputRow(input, content));
    auto *card = new DeskCard(content, 0, m_groupsArea);
    card->setObjectName(utf8(g.title));
    return card;
}

QWidget *KeyMappingPanel::_inputRow(PadInput input, QWidget *parent)
{
    auto *rowWidget = new QWidget(parent);
    rowWidget->setFixedHeight(metrics::bindingRowHeight);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(metrics::bindingRowGap);
    auto *label = new DeskLabel(utf8(padInputLabel(input)), type::TextStyle::body, DeskLabel::Mode::elided, rowWidget);
    label->setColor(palette::textPrimary);
    label->setWeight(600);
    // Ignored keeps the label's natural width out of the row's width, so a long name is elided
    // instead of pushing the cap aside. The stretch of 1 below still gives it the free space.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(label, 1);
    // The other inputs the same key is bound to: one key on two inputs presses both.
    auto *also = new DeskLabel(QString(), type::TextStyle::small, DeskLabel::Mode::elided, rowWidget);
    also->setObjectName(QStringLiteral("alsoOn"));
    also->setColor(palette::warning);
    also->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Starts hidden; _rebuild shows it when another input shares the key.
    also->hide();
    row->addWidget(also);
    m_alsoOn[_index(input)] = also;

    auto *cap = new KeyCap(rowWidget);
    cap->setObjectName(utf8(padInputName(input)));
    connect(cap, &QAbstractButton::clicked, this, [this, input] { _startListening(input); });
    row->addWidget(cap);
    // These arrays are indexed by the input's enum value and _rebuild dereferences the entry of
    // each input, so every input needs a row in some group.
    m_caps[_index(input)] = cap;

    auto *slot = new QWidget(rowWidget);
    // The clear button is hidden while its input is unbound or capturing, and a hidden widget
    // takes no room in a layout. The fixed slot keeps the caps aligned from row to row.
    slot->setFixedWidth(metrics::bindingClearSlot);
    auto *slotLayout = new QHBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    auto *clear = new IconButton(Icon::close, metrics::bindingClearIconSize, palette::textFaint, QStringLiteral("Clear"), slot);
    // A null key asks the service to unbind the input, matching keyFor, where null means unbound.
    connect(clear, &QAbstractButton::clicked, this, [this, input] { m_service.bind(input, nullptr); });
    slotLayout->addWidget(clear, 0, Qt::AlignCenter);
    row->addWidget(slot);
    m_clears[_index(input)] = clear;
    return rowWidget;
}

// --- layout -----------------------------------------------------------------------------

void KeyMappingPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _layoutColumns(event->size().width());
}

void KeyMappingPanel::_layoutColumns(int width)
{
    const int count = bindingColumnCount(width);
    // Most resizes keep the number of columns; leaving early avoids rebuilding the layout on each
    // step of a drag.
    if (count == m_columnCount)
        return;
    m_columnCount = count;
    // Take the cards out of the old columns, drop those, and fill new ones.
    while (QLayoutItem *item = m_columns->takeAt(0)) {
        // Each entry is itself a column layout holding items for its cards. Deleting a layout item
        // does not delete its widget, so the cards survive and the pointers in m_cards stay good
        // for the next arrangement.
        if (QLayout *l = item->layout()) {
            while (QLayoutItem *inner = l->takeAt(0))
                delete inner;
        }
        delete item;
    }
    for (const auto &groups : bindingColumns(count)) {
        auto *col = new QVBoxLayout;
        col->setSpacing(metrics::bindingGroupGap);
        for (int g : groups)
            col->addWidget(m_cards[g]);
        // Keeps the cards at the top when one column is shorter than its neighbour.
        col->addStretch(1);
        m_columns->addLayout(col, 1);
    }
}

// --- state ------------------------------------------------------------------------------

void KeyMappingPanel::_rebuild()
{
    // Recomputes everything from the service and m_listening instead of patching single rows, so
    // callers need not know what changed.
    const OutputMode mode = m_service.mode();
    for (int i = 0; i < 3; ++i)
        m_tiles[i]->setMarked(static_cast<int>(mode) == i);
    const bool keysOff = mode == OutputMode::controller;
    m_hintText->setText(keysOff ? controllerHint : m_keysHint.text);
    // A warning about key output matters only while keys are sent, so controller mode shows the
    // neutral colour even if the hint warns.
    m_hintSymbol->setColor(!keysOff && m_keysHint.warn ? palette::warning : palette::textFaint);

    for (PadInput input : allPadInputs) {
        const KeyDef *key = m_service.keyFor(input);
        const bool capturing = m_listening == input;
        // Capturing wins over bound: an input that already has a key still shows the capturing
        // look while it waits for a new one.
        KeyCap::Look look = capturing ? KeyCap::Look::capturing : key ? KeyCap::Look::bound : KeyCap::Look::unbound;
        m_caps[_index(input)]->setState(look, key ? utf8(key->label) : QString());
        m_clears[_index(input)]->setVisible(key && !capturing);
        QStringList others;
        // Compares KeyDef pointers, so the same key must be the same object. If A and B share one,
        // A's row reads "also on B" and B's row "also on A".
        if (key)
            for (PadInput other : allPadInputs)
                if (other != input && m_service.keyFor(other) == key)
                    others << utf8(padInputLabel(other));
        DeskLabel *also = m_alsoOn[_index(input)];
        also->setText(others.isEmpty() ? QString() : QStringLiteral("also on ") + others.join(QStringLiteral(", ")));
        also->setToolTip(others.isEmpty() ? QString()
                                          : QStringLiteral("%1 is bound to more than one input: pressing it presses each")
                                                .arg(utf8(key->label)));
        also->setVisible(!others.isEmpty());
    }
}

void KeyMappingPanel::_clearAll()
{
    // Has to be read before clearAll, as it is both the count for the message and the content of
    // the undo.
    const KeyMappingService::Bindings before = m_service.bindings();
    m_service.clearAll();
    // With nothing bound there is nothing to undo, so no message appears.
    if (before.empty())
        return;
    KeyMappingService *service = &m_service; // outlives the page, which the message may outlast
    // One binding gives "Cleared 1 key binding.", three give "Cleared 3 key bindings." The undo
    // holds its own copy of the bindings and does not touch the panel.
    m_host.showMessageWithAction(before.size() == 1 ? QStringLiteral("Cleared 1 key binding.")
                                                    : QStringLiteral("Cleared %1 key bindings.").arg(before.size()),
                                 metrics::keymapUndoMs, QStringLiteral("Undo"),
                                 [service, before] { service->setBindings(before); });
}

void KeyMappingPanel::_setListening(std::optional<PadInput> input)
{
    // Passing the current value again is harmless: neither filter nor display is touched.
    if (input == m_listening)
        return;
    // Moving straight from one input to another installs the filter again. Qt keeps a single
    // installation per object, so one removal at the end is enough.
    m_listening = input;
    // While capturing, a press anywhere but on a key cap ends the capture, and every key
    // that reaches the page (the panel, or a key cap that has the focus) is the capture's.
    if (m_listening)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    _rebuild();
}

void KeyMappingPanel::_startListening(PadInput input)
{
    // Activating the cap that is already capturing cancels; activating another moves the capture
    // there.
    _setListening(m_listening == input ? std::nullopt : std::optional<PadInput>(input));
    // A key cap reached from the keyboard keeps the focus (and its ring); the page
    // already has the focus then.
    if (m_listening && !_hasFocusWithin())
        setFocus(Qt::OtherFocusReason);
}

bool KeyMappingPanel::_hasFocusWithin() const
{
    // focusWidget() is null when no widget of this application has the focus.
    const QWidget *focused = QApplication::focusWidget();
    return focused && (focused == this || isAncestorOf(focused));
}

bool KeyMappingPanel::_onKey(QKeyEvent *event)
{
    // The result tells the caller whether the event is used up; outside a capture, keys keep their
    // ordinary meaning.
    if (!m_listening)
        return false;
    // Accepted even if nothing is bound below, so that the key does not travel on to a parent
    // widget.
    event->accept();
    // Releases and repeats are swallowed without effect. Holding down a key that can't be mapped
    // thus shows the message once, not over and over.
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat())
        return true;
    const auto usage = physicalKeyOf(*event);
    const KeyDef *key = usage ? keysByPhysical(*usage) : nullptr;
    // Covers both an unrecognised key and one missing from the catalogue. The capture stays open
    // for another try.
    if (!key) {
        m_host.showMessage(QString::fromUtf8(unmappableMessage), metrics::keymapMessageMs);
        return true;
    }
    const PadInput input = *m_listening;
    m_service.bind(input, key);
    // Ends the capture after binding. This rebuilds by itself, so the cap leaves the capturing
    // look even when the input already had this key.
    _setListening(std::nullopt);
    return true;
}

bool KeyMappingPanel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepting the override makes Qt deliver the key as a normal press instead of triggering
        // a shortcut, so shortcut keys can be captured too.
        if (m_listening) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Before QWidget's own handling, which would move the focus on Tab.
        if (_onKey(static_cast<QKeyEvent *>(event)))
            return true;
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool KeyMappingPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the application, so this sees events for objects outside the panel as well; the
    // tests below pick out the relevant ones.
    const QEvent::Type type = event->type();
    if (m_listening && (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride)) {
        auto *target = qobject_cast<QWidget *>(watched);
        // The panel's own key events are left to event(). Events sent to a window object are not
        // for a QWidget, so the cast gives null and they pass on.
        if (target && target != this && isAncestorOf(target)) {
            if (type == QEvent::ShortcutOverride)
                event->accept();
            else
                _onKey(static_cast<QKeyEvent *>(event));
            // Stops the event here; otherwise Space on a focused cap would also press that button.
            return true;
        }
    }
    if (m_listening && (type == QEvent::MouseButtonPress || type == QEvent::TouchBegin)) {
        auto *target = qobject_cast<QWidget *>(watched);
        bool onCap = false;
        // Climbs from the pressed widget through its parents, so a press on something inside a cap
        // counts as on the cap.
        for (auto *w = target; w && !onCap; w = w->parentWidget())
            onCap = qobject_cast<KeyCap *>(w) && isAncestorOf(w);
        // A press on a cap is left for its click: ending the capture here would make
        // _startListening see none and start it again instead of cancelling. Other presses are not
        // consumed, so the button underneath still works.
        if (target && !onCap)
            _setListening(std::nullopt);
    }
    return QWidget::eventFilter(watched, event);
}



} // namespace corvane
