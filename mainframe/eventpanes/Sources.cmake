# The events engine and the event panes. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    eventpanes/IEvents.h
    MainFrameEventPanes.cpp
    MainFrameEvents.cpp)
