#pragma once

#include "pad_input.h"
#include "setup_advice.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace corvane {

class DeskLabel;
class IconView;
class KeyCap;
class KeyMappingService;
class ModeTile;
class ModeTileRow;
class PageHost;

// The body of the Key Mapping page: the output mode and a key for each controller
// input, captured by pressing that key. Every change goes straight to the service,
// which saves and notifies; the panel follows its notifications.
class KeyMappingPanel : public QWidget {
    Q_OBJECT
public:
    KeyMappingPanel(KeyMappingService &service, PageHost &host, QWidget *parent = nullptr);
    ~KeyMappingPanel() override;

    // The hint shown while keys are sent: the system's, for the state of its outputs
    // (Windows' by default).
    void setKeysHint(const KeysHint &hint);

    // The input whose key is being captured, if any.
    std::optional<PadInput> listening() const { return m_listening; }

    KeyCap *keyCap(PadInput input) const { return m_caps[_index(input)]; }
    QWidget *clearButton(PadInput input) const { return m_clears[_index(input)]; }
    // "also on B": the other inputs bound to the same key; hidden when there are none.
    DeskLabel *alsoOnMark(PadInput input) const { return m_alsoOn[_index(input)]; }
    ModeTile *modeTile(OutputMode mode) const { return m_tiles[static_cast<int>(mode)]; }
    ModeTileRow *modeTileRow() const { return m_tileRow; }
    // Group cards in page order (Buttons, Left stick, Right stick, D-Pad, Menu).
    QWidget *groupCard(int group) const { return m_cards[group]; }
    int columnCount() const { return m_columnCount; }
    QString hintText() const;
    QColor hintSymbolColor() const;

    static constexpr const char *unmappableMessage = "That key can’t be mapped — try another.";

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static std::size_t _index(PadInput input) { return static_cast<std::size_t>(input); }

    void _startListening(PadInput input);
    bool _hasFocusWithin() const;
    void _setListening(std::optional<PadInput> input);
    bool _onKey(QKeyEvent *event);
    void _rebuild();
    void _clearAll();
    void _layoutColumns(int width);

    QWidget *_modeSection();
    QWidget *_hintLine();
    QWidget *_bindingsHeader();
    QWidget *_groupCard(int group);
    QWidget *_inputRow(PadInput input, QWidget *parent);

    KeyMappingService &m_service;
    PageHost &m_host;
    KeysHint m_keysHint;
    std::optional<PadInput> m_listening;

    std::array<ModeTile *, 3> m_tiles{};
    ModeTileRow *m_tileRow = nullptr;
    IconView *m_hintSymbol = nullptr;
    DeskLabel *m_hintText = nullptr;
    std::array<KeyCap *, 25> m_caps{};
    std::array<QWidget *, 25> m_clears{};
    std::array<DeskLabel *, 25> m_alsoOn{};
    std::array<QWidget *, 5> m_cards{};
    QWidget *m_groupsArea = nullptr;
    QHBoxLayout *m_columns = nullptr;
    int m_columnCount = 0;
};

} // namespace corvane
