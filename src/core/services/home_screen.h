#pragma once
// What flows elsewhere ask of the home screen's controller once they have
// changed what it shows: a profile made, an identity registered, a server
// connected, an event signed in to. Reached through the program's context.

#include <memory>

class ApiServer;

class HomeScreen {
public:
    virtual ~HomeScreen() = default;

    // Redraws from the current profile and server.
    virtual void redraw() = 0;
    // Fetches the profile's events again; runs on by itself.
    virtual void reloadEvents() = 0;
    // Works with `server` from now on, and redraws.
    virtual void takeServer(std::shared_ptr<ApiServer> server) = 0;

protected:
    HomeScreen() = default;
    HomeScreen(const HomeScreen&) = default;
    HomeScreen& operator=(const HomeScreen&) = default;
};
