#pragma once
// What a controller reaches outside itself: the application controller
// (stores, settings, the current profile) and the UI port. Built once where
// a program is assembled and handed to each controller it makes; a test
// builds its own or fills the registry's.

#include <memory>

class HomeScreen;
class Interaction;
class MainController;
class UserBox;
class Wallet;

struct AppContext {
    // Null before start-up and in tests that need no stores.
    MainController* main = nullptr;
    // Null while no front end is up (before the window, in headless tests).
    Interaction* ui = nullptr;
    // The home screen's controller, while one is registered (not in the
    // command line, nor in tests without it).
    HomeScreen* home = nullptr;

    // The main controller's current profile; null when there is none.
    [[nodiscard]] std::shared_ptr<Wallet> currentWallet() const;
    // The current profile's own store; null when no profile is open.
    [[nodiscard]] std::shared_ptr<UserBox> userBox() const;
    // The way back from a finished flow (a profile made, an identity
    // registered): the home controller redraws, and a new home screen
    // replaces every screen.
    void showNewHomeScreen() const;
};
