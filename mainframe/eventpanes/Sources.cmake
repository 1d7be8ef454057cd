# The events engine and the event panes. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    eventpanes/EventPanes.cpp
    eventpanes/EventsController.cpp
    eventpanes/EventsController.h
    eventpanes/IEvents.h)
