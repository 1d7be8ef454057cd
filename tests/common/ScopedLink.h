#pragma once
// Points one of the frame's links at a stand-in for the scope, then back at what it was
// (declare it after the stand-in, so that it goes first).

#include "mainframe/ControllerLinks.h"

namespace vyra::test {

template <class I> class ScopedLink {
public:
    ScopedLink(ControllerLinks& links, I& (ControllerLinks::*get)() const, I& standIn)
        : m_links(links)
        , m_real((links.*get)())
    {
        m_links.Use(standIn);
    }
    ~ScopedLink() { m_links.Use(m_real); }
    ScopedLink(const ScopedLink&) = delete;
    ScopedLink& operator=(const ScopedLink&) = delete;

private:
    ControllerLinks& m_links;
    I& m_real;
};

} // namespace vyra::test
