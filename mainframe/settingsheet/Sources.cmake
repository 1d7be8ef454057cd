# The Settings sheet, the about box and the exit question. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    settingsheet/ISettingsSheet.h
    settingsheet/SettingsController.cpp
    settingsheet/SettingsController.h)
