# User-defined layouts, sequence groups and the live-view tour. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    layouts/ISequences.h
    layouts/SequenceController.h
    layouts/SequenceController.cpp
    layouts/SequenceGroups.cpp
    layouts/UserLayouts.cpp)
