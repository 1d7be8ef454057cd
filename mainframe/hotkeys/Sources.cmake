# The hot keys and the joystick. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    hotkeys/IHotKeys.h
    hotkeys/HotKeysController.cpp
    hotkeys/HotKeysController.h)
