// LazyStart: a panel's costly start put off until it has been painted and told an address, which waits for it.
#pragma once

#include <functional>
#include <utility>

#include <QObject>
#include <QTimer>

// Both parts of the advertisement panel take a noticeable moment to start:
// PanelHost loads the browser engine's library, WebPanel starts the engine.
// Each starts only once it has been painted and told an address to load,
// so that the dialog comes up at once with a white place and a panel never
// told to navigate costs nothing. The start runs once, from the event loop,
// so that the window that holds the panel is on the screen first; until
// then the last address given waits. A start that fails is not tried again.
//
// `Address` is what the panel is told to load (it has isEmpty()).
template <class Address>
class LazyStart {
public:
    // `start` is run for `owner`, never after `owner` is gone.
    LazyStart(QObject* owner, std::function<void()> start) : m_owner(owner), m_start(std::move(start)) {}

    // The panel has been painted.
    void painted()
    {
        m_painted = true;
        startLater();
    }

    // The panel, not started yet, was told to load `address`.
    void hold(Address address)
    {
        m_pending = std::move(address);
        startLater();
    }

    // The address that waited, for the start to load; it waits no more.
    Address take() { return std::exchange(m_pending, Address()); }

private:
    void startLater()
    {
        if (m_scheduled || !m_painted || m_pending.isEmpty())
            return;
        m_scheduled = true;
        QTimer::singleShot(0, m_owner, m_start);
    }

    QObject* m_owner;
    std::function<void()> m_start;
    Address m_pending;
    bool m_painted = false;
    bool m_scheduled = false;
};
