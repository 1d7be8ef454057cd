/*
 * Finds game controllers among the event nodes of one folder and turns the open one into axis and
 * button readings. Enumerate opens the nodes in turn through a Node of its own, judges them with
 * IsController and closes them again, so the device held by Open is not disturbed. Open fixes the
 * button list with ButtonOrder; ButtonCount and Poll work from that list until Close clears it.
 * Poll drains the queued events and then takes the values from the state libevdev keeps.
 */
#include "cameractl/EvdevJoystick.h"

#include "platform/core/Trace.h"

#include <QDir>

#include <libevdev/libevdev.h>

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <unistd.h>

// Named, not anonymous: a member of a class defined below has this type.
namespace evdev_detail {

// There is no destructor, so whoever opens a node must call Reset or the descriptor and the
// libevdev object leak.
struct Node {
    int fd = -1;
    libevdev* dev = nullptr;
    void Reset()
    {
        // libevdev does not close the descriptor it was given; it is closed separately, after the
        // object using it is freed.
        if (dev)
            libevdev_free(dev);
        if (fd >= 0)
            ::close(fd);
        dev = nullptr;
        fd = -1;
    }
    // Opens the node non-blocking; false (and traced once per path) when it cannot be read.
    bool OpenPath(const QString& path, std::set<QString>& traced)
    {
        Reset();
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int rc = fd < 0 ? -errno : libevdev_new_from_fd(fd, &dev);
        if (rc < 0) {
            if (traced.insert(path).second)
                vyra::Trace(QStringLiteral("Joystick: %1 cannot be read (%2)")
                                .arg(path, QString::fromLocal8Bit(strerror(-rc))));
            // Closes the descriptor when the open worked but libevdev refused the node.
            Reset();
            return false;
        }
        return true;
    }
};

} // namespace evdev_detail

using evdev_detail::Node;

namespace {

bool HasJoystickButton(libevdev* dev)
{
    // Two separate ranges, because the codes between them include the tool and touch codes of
    // tablets and touchpads, which must not count.
    for (unsigned c = BTN_JOYSTICK; c <= BTN_THUMBR; ++c)
        if (libevdev_has_event_code(dev, EV_KEY, c))
            return true;
    for (unsigned c = BTN_TRIGGER_HAPPY; c <= BTN_TRIGGER_HAPPY40; ++c)
        if (libevdev_has_event_code(dev, EV_KEY, c))
            return true;
    return false;
}

} // namespace

struct CEvdevJoystickBackend::Private {
    Node open;
    // buttons[i] is the key code behind JoystickState::buttons[i].
    std::vector<unsigned> buttons;
    // Shared by Enumerate and Open and kept across Close, so repeated scans stay quiet about a
    // path already traced.
    std::set<QString> traced;
};

CEvdevJoystickBackend::CEvdevJoystickBackend(QString dir)
    : d(std::make_unique<Private>())
    , m_dir(std::move(dir))
{
}

CEvdevJoystickBackend::~CEvdevJoystickBackend()
{
    Close();
}

bool CEvdevJoystickBackend::IsController(const Caps& caps)
{
    return caps.absX && caps.absY && caps.joystickButton && !caps.toolFinger && !caps.toolPen;
}

int CEvdevJoystickBackend::ScaleAxis(int value, int minimum, int maximum, bool* valid)
{
    if (valid)
        *valid = minimum < maximum;
    if (minimum >= maximum)
        return 0;
    // 64-bit, since the difference of two ints can overflow an int.
    const long long span = (long long)maximum - minimum;
    // Counted from the minimum, so it is never negative and the division below rounds correctly.
    // With a range of 0..255, 0 gives -100, 128 gives 51455 / 510 - 100 = 0 and 255 gives 102255 /
    // 510 - 100 = 100.
    const long long v = std::clamp<long long>(value, minimum, maximum) - minimum;
    // -100 at the minimum, 100 at the maximum, rounded to the nearest step.
    const long long scaled = (v * 200 * 2 + span) / (span * 2) - 100;
    return int(scaled);
}

std::vector<unsigned> CEvdevJoystickBackend::ButtonOrder(
    const std::function<bool(unsigned code)>& has)
{
    std::vector<unsigned> order;
    for (unsigned c = BTN_JOYSTICK; c <= KEY_MAX; ++c)
        if (has(c))
            order.push_back(c);
    for (unsigned c = BTN_MISC; c < BTN_JOYSTICK; ++c)
        if (has(c))
            order.push_back(c);
    // Poll writes state.buttons at these positions, so the list must fit that array. The cut takes
    // from the end, where the BTN_MISC codes are.
    if (order.size() > size_t(JoystickState::kMaxButtons))
        order.resize(size_t(JoystickState::kMaxButtons));
    return order;
}

std::vector<JoystickDeviceInfo> CEvdevJoystickBackend::Enumerate()
{
    std::vector<JoystickDeviceInfo> found;
    const QDir dir(m_dir);
    // Device nodes are listed only with QDir::System. The order is by text: event10 comes before
    // event2.
    const QStringList nodes
        = dir.entryList({ QStringLiteral("event*") }, QDir::System | QDir::Files, QDir::Name);
    for (const QString& name : nodes) {
        const QString path = dir.filePath(name);
        Node node;
        if (!node.OpenPath(path, d->traced))
            continue;
        Caps caps;
        caps.absX = libevdev_has_event_code(node.dev, EV_ABS, ABS_X);
        caps.absY = libevdev_has_event_code(node.dev, EV_ABS, ABS_Y);
        caps.joystickButton = HasJoystickButton(node.dev);
        caps.toolFinger = libevdev_has_event_code(node.dev, EV_KEY, BTN_TOOL_FINGER);
        caps.toolPen = libevdev_has_event_code(node.dev, EV_KEY, BTN_TOOL_PEN);
        if (IsController(caps)) {
            const char* devName = libevdev_get_name(node.dev);
            found.push_back({ QString::fromUtf8(devName ? devName : ""), path });
        }
        node.Reset();
    }
    return found;
}

bool CEvdevJoystickBackend::Open(const JoystickDeviceInfo& device)
{
    // Closing first means a failed open leaves no device and a button count of 0.
    Close();
    if (!d->open.OpenPath(device.path, d->traced))
        return false;
    libevdev* dev = d->open.dev;
    d->buttons = ButtonOrder([dev](unsigned c) { return libevdev_has_event_code(dev, EV_KEY, c); });
    return true;
}

bool CEvdevJoystickBackend::IsOpen() const
{
    return d->open.dev != nullptr;
}

int CEvdevJoystickBackend::ButtonCount() const
{
    return IsOpen() ? int(d->buttons.size()) : 0;
}

bool CEvdevJoystickBackend::Poll(JoystickState& state)
{
    libevdev* dev = d->open.dev;
    if (!dev)
        return false;
    // Drain what is queued; libevdev keeps the device's state, and after a dropped report it
    // hands over the difference to the kernel's state (the sync events).
    input_event ev;
    unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
    for (;;) {
        const int rc = libevdev_next_event(dev, flags, &ev);
        if (rc == LIBEVDEV_READ_STATUS_SYNC) {
            flags = LIBEVDEV_READ_FLAG_SYNC;
            continue;
        }
        if (rc == LIBEVDEV_READ_STATUS_SUCCESS)
            continue;
        // The difference is used up; back to normal reading, as newer events may be queued. Only
        // -EAGAIN in normal mode ends the loop.
        if (rc == -EAGAIN && flags == LIBEVDEV_READ_FLAG_SYNC) {
            flags = LIBEVDEV_READ_FLAG_NORMAL;
            continue;
        }
        if (rc == -EAGAIN)
            break;
        return false; // the device went away
    }
    // state is first written from here on, so a failed Poll leaves it as given. An axis the device
    // lacks reads 0.
    auto axis = [dev](unsigned code) {
        const input_absinfo* info = libevdev_get_abs_info(dev, code);
        if (!info)
            return 0;
        return ScaleAxis(info->value, info->minimum, info->maximum);
    };
    state.x = axis(ABS_X);
    state.y = axis(ABS_Y);
    state.z = axis(ABS_Z);
    state.rz = axis(ABS_RZ);
    for (size_t i = 0; i < d->buttons.size(); ++i)
        state.buttons[i] = libevdev_get_event_value(dev, EV_KEY, d->buttons[i]) != 0;
    return true;
}

void CEvdevJoystickBackend::Close()
{
    d->open.Reset();
    d->buttons.clear();
}
