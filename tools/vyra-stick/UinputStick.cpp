/*
 * Builds a libevdev description of a stick, has the kernel make an input device from it, and feeds
 * that device one complete report at a time. Description and device are released together, and a
 * null uinput handle is what marks the stick as absent for sending, for the state query and for
 * the node name.
 */
#include "tools/vyra-stick/UinputStick.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <cstring>

struct CUinputStick::Private {
    libevdev* dev = nullptr;
    libevdev_uinput* uinput = nullptr;
};

CUinputStick::CUinputStick()
    : d(std::make_unique<Private>())
{
}

CUinputStick::~CUinputStick()
{
    Destroy();
}

bool CUinputStick::Create(std::string* error)
{
    // A repeated call starts afresh, since the pointers below are overwritten.
    Destroy();
    d->dev = libevdev_new();
    libevdev_set_name(d->dev, kName);
    libevdev_set_id_bustype(d->dev, 0x03); // USB
    libevdev_set_id_vendor(d->dev, 0x1209);
    libevdev_set_id_product(d->dev, 0x5653);
    input_absinfo abs {};
    abs.minimum = -100;
    abs.maximum = 100;
    for (unsigned code : { ABS_X, ABS_Y, ABS_Z, ABS_RZ })
        libevdev_enable_event_code(d->dev, EV_ABS, code, &abs);
    // Codes must be enabled before the device is made; Send writes these same codes.
    for (int i = 0; i < kButtons; ++i)
        libevdev_enable_event_code(d->dev, EV_KEY, unsigned(BTN_TRIGGER + i), nullptr);
    const int rc
        = libevdev_uinput_create_from_device(d->dev, LIBEVDEV_UINPUT_OPEN_MANAGED, &d->uinput);
    if (rc < 0) {
        // The result is a negated errno: -EACCES reads "Permission denied".
        if (error)
            *error = std::strerror(-rc);
        Destroy();
        return false;
    }
    return true;
}

bool CUinputStick::IsCreated() const
{
    return d->uinput != nullptr;
}

bool CUinputStick::Send(int x, int y, int z, int rz, unsigned buttons)
{
    if (!d->uinput)
        return false;
    // One failed write makes the result false, but the remaining events are still written.
    bool ok = true;
    const int axes[] = { x, y, z, rz };
    const unsigned codes[] = { ABS_X, ABS_Y, ABS_Z, ABS_RZ };
    for (int i = 0; i < 4; ++i)
        ok &= libevdev_uinput_write_event(d->uinput, EV_ABS, codes[i], axes[i]) == 0;
    // Clear bits are written too, which releases buttons: 0x5 holds buttons 1 and 3 and lets go of
    // the others.
    for (int i = 0; i < kButtons; ++i)
        ok &= libevdev_uinput_write_event(
                  d->uinput, EV_KEY, unsigned(BTN_TRIGGER + i), (buttons >> i) & 1)
            == 0;
    // Readers take the events above as one report only once this marker arrives.
    ok &= libevdev_uinput_write_event(d->uinput, EV_SYN, SYN_REPORT, 0) == 0;
    return ok;
}

std::string CUinputStick::DevNode() const
{
    const char* node = d->uinput ? libevdev_uinput_get_devnode(d->uinput) : nullptr;
    return node ? node : std::string();
}

void CUinputStick::Destroy()
{
    if (d->uinput)
        libevdev_uinput_destroy(d->uinput);
    if (d->dev)
        libevdev_free(d->dev);
    // Nulled so that Destroy can run again, as it does from the destructor.
    d->uinput = nullptr;
    d->dev = nullptr;
}
