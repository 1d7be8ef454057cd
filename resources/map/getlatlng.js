// The geographic map page. The program calls the five functions below through the web channel
// as data (a call number, a name and a list of texts) and gets each call's result back through
// done(number, ok, value); the page's own answers go out with post(kind, lon, lat, key, zoom).
// Names of cameras reach the page only as text nodes, never as markup.
'use strict';

var vyraMap = null;

(function () {
    var host = null;
    var markers = {};
    var pending = null; // the camera the next click places: { key, name }

    function num(text) {
        var v = parseFloat(text);
        return isFinite(v) ? v : 0;
    }

    function fixed(v) {
        return v.toFixed(6);
    }

    function post(kind, lon, lat, key, zoom) {
        if (host)
            host.post(kind, lon, lat, key, zoom);
    }

    L.Icon.Default.imagePath = 'leaflet/images/';
    var map = L.map('map', { attributionControl: false, worldCopyJump: true })
        .setView([24.87212, 121.00925], 16);
    vyraMap = map;

    // Tiles come from the operator's tile folder through the program; none there, none shown.
    var tiles = L.tileLayer('vyratile://tiles/{z}/{x}/{y}.png', { maxZoom: 19 });
    tiles.on('tileerror', function (e) {
        e.tile.style.visibility = 'hidden';
    });
    tiles.addTo(map);

    var banner = document.getElementById('placing');

    function showPending() {
        if (pending) {
            banner.textContent = 'Click the map to place: ' + pending.name;
            banner.style.display = 'block';
        } else {
            banner.textContent = '';
            banner.style.display = 'none';
        }
    }

    function nameLabel(name) {
        var span = document.createElement('span');
        span.className = 'vyra-name';
        span.textContent = name;
        return span;
    }

    function placeMarker1(siteId, name, lon, lat) {
        var id = String(siteId);
        if (markers[id])
            map.removeLayer(markers[id]);
        var marker = L.marker([num(lat), num(lon)], { draggable: true, title: String(name) });
        marker.bindTooltip(nameLabel(String(name)), { permanent: true, direction: 'top', offset: [0, -36] });
        marker.on('dragend', function () {
            var p = marker.getLatLng();
            post(2, fixed(p.lng), fixed(p.lat), id, '');
        });
        marker.addTo(map);
        markers[id] = marker;
    }

    function SetMapPosition(zoom, lon, lat) {
        var z = parseInt(zoom, 10);
        map.setView([num(lat), num(lon)], isFinite(z) ? z : map.getZoom(), { animate: false });
    }

    function NewCameraInfo(key, name) {
        pending = (String(key) === 'None') ? null : { key: String(key), name: String(name) };
        showPending();
    }

    function MoveTo(lon, lat) {
        map.setView([num(lat), num(lon)], map.getZoom(), { animate: false });
    }

    // Posts the view as a record and also returns it: [longitude, latitude, zoom].
    function QueryMapInfo() {
        var c = map.getCenter();
        var view = [fixed(c.lng), fixed(c.lat), String(map.getZoom())];
        post(3, view[0], view[1], '', view[2]);
        return view;
    }

    map.on('click', function (e) {
        if (!pending)
            return;
        var placed = pending;
        placeMarker1(placed.key, placed.name, fixed(e.latlng.lng), fixed(e.latlng.lat));
        post(1, fixed(e.latlng.lng), fixed(e.latlng.lat), placed.key, '');
    });

    var SaveControl = L.Control.extend({
        options: { position: 'topright' },
        onAdd: function () {
            var button = L.DomUtil.create('div', 'vyra-save');
            var caption = 'Save this view as a map';
            var shown = null;
            button.textContent = caption;
            L.DomEvent.disableClickPropagation(button);
            // The saved map is listed nowhere on the page: the button says it was saved.
            L.DomEvent.on(button, 'click', function () {
                QueryMapInfo();
                button.textContent = 'Saved as a map';
                if (shown)
                    clearTimeout(shown);
                shown = setTimeout(function () {
                    button.textContent = caption;
                    shown = null;
                }, 3000);
            });
            return button;
        }
    });
    map.addControl(new SaveControl());

    var functions = {
        SetMapPosition: SetMapPosition,
        placeMarker1: placeMarker1,
        NewCameraInfo: NewCameraInfo,
        MoveTo: MoveTo,
        QueryMapInfo: QueryMapInfo
    };

    if (typeof qt !== 'undefined' && typeof QWebChannel !== 'undefined') {
        new QWebChannel(qt.webChannelTransport, function (channel) {
            host = channel.objects.host;
            // Every call is answered: ok and the function's value, or not ok when it threw.
            host.call.connect(function (id, name, args) {
                var ok = false;
                var value = null;
                try {
                    if (Object.prototype.hasOwnProperty.call(functions, name)) {
                        value = functions[name].apply(null, Array.isArray(args) ? args : []);
                        ok = true;
                    }
                } catch (e) {
                    value = String(e);
                }
                host.done(id, ok, value === undefined ? null : value);
            });
            host.ready(Object.keys(functions));
        });
    }
})();
