#pragma once
// The Scroll Lock key as the main-screen mode uses it: its toggle state (the keyboard light) and a synthetic press.
// Where the keyboard's own indicator cannot be reached, the program remembers the state itself.

class tScrollLock {
public:
    virtual ~tScrollLock() = default;
    // The toggle state: true while the light is on.
    virtual bool State() const = 0;
    // A synthetic press and release of the key: the toggle state flips.
    virtual void Press() = 0;
    // The operator pressed the real key; a state the program remembers follows it.
    virtual void KeyPressed() = 0;
};

// The remembered state: used where no keyboard indicator is reachable, and by tests.
class tMemoryScrollLock final : public tScrollLock {
public:
    bool State() const override { return m_on; }
    void Press() override
    {
        m_on = !m_on;
        ++m_presses;
    }
    void KeyPressed() override { m_on = !m_on; }
    // Synthetic presses so far.
    int Presses() const { return m_presses; }

private:
    bool m_on = false;
    int m_presses = 0;
};
