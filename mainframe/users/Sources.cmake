# Users: switch, accounts, the rights refresh. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    users/IUsers.h
    users/UsersController.cpp
    users/UsersController.h)
