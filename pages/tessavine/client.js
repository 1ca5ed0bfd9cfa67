// The first page: lists the devices the client sees and follows their arrival and removal.
(function () {
    "use strict";
    var statusLine = document.getElementById("status");
    var list = document.getElementById("devices");
    var empty = document.getElementById("empty");

    function setStatus(text) {
        statusLine.textContent = text;
    }

    function show(devices) {
        list.textContent = "";
        devices.forEach(function (device) {
            var item = document.createElement("li");
            var name = document.createElement("div");
            name.className = "name";
            name.textContent = device.Version || "Device";
            var detail = document.createElement("div");
            detail.className = "detail";
            detail.textContent = [device.Sn ? "Serial " + device.Sn : "", device.LastVersionNum ? "Firmware " + device.LastVersionNum : ""]
                .filter(Boolean).join(" · ");
            item.appendChild(name);
            item.appendChild(detail);
            list.appendChild(item);
        });
        empty.style.display = devices.length ? "none" : "block";
    }

    function refresh() {
        if (typeof ClientRequest !== "function") {
            setStatus("Not connected to the client.");
            return;
        }
        setStatus("Looking for devices…");
        ClientRequest({
            request: JSON.stringify({ FuncName: "GetDevicesList" }),
            onSuccess: function (text) {
                var devices = [];
                try {
                    devices = JSON.parse(text);
                } catch (e) {
                    devices = [];
                }
                if (!Array.isArray(devices))
                    devices = [];
                show(devices);
                setStatus(devices.length + (devices.length === 1 ? " device" : " devices") + " · updated "
                    + new Date().toLocaleTimeString());
            },
            onFailure: function (code, text) {
                setStatus("Device list unavailable: " + text);
            }
        });
    }

    show([]);
    if (typeof setMessageCallback === "function") {
        setMessageCallback("DevicesChanged", function (name, args) {
            setStatus(args[0] === 2 ? "A device arrived." : "A device was removed.");
            refresh();
        });
    }
    refresh();
})();
