#pragma once

/*
 * BackgroundService: work the server does on its own clock, whether or not a
 * client asks (round runners, settlement, expiry sweeps). A service starts in
 * its constructor and stops in its destructor; service/BackgroundServices
 * starts them in order.
 */

namespace gameserver {

class BackgroundService {
public:
    virtual ~BackgroundService() = default;
};

}  // namespace gameserver
