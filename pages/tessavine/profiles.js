// Profiles: named profiles per device (save, activate, rename, delete), the
// per-application rules that switch them, and export and import of a profile
// file with the differences shown before anything is written.
import * as commands from "./lib/commands.js";
import { describeError } from "./lib/messages.js";
import { displayName } from "./lib/models.js";
import { confirmInPage, startPage } from "./lib/page.js";
import * as model from "./lib/profiles.js";
import { el, select } from "./tabs/ui.js";

const { bridge, messages, t } = startPage({ section: "profiles" });
const $ = (id) => document.getElementById(id);
const deviceSelect = $("profile-device");
const list = $("profile-list");
const nameInput = $("profile-name");
let version = "";
let profiles = [];
let allRules = [];
let myRules = [];


function result(id, text, failed = false) {
    $(id).textContent = text;
    $(id).className = failed ? "result failed" : "result";
}

// Failures in words (the client's reason "ActivateProfile failed: no profile P" becomes a sentence).
const reason = (e) => describeError(e, messages.context);

async function loadProfiles() {
    profiles = model.parseProfiles(await bridge.request(commands.listProfiles(version)).catch(() => "[]"));
    renderProfiles();
}

function renderProfiles() {
    list.textContent = "";
    if (!profiles.length)
        list.appendChild(el("li", { class: "empty-hint", text: t("profiles.none") }));
    for (const p of profiles) {
        const row = el("li", { "data-profile": p.name }, el("span", { class: "name", text: p.name }));
        if (p.active)
            row.appendChild(el("span", { class: "active", text: t("profiles.active") }));
        row.append(
            el("button", { type: "button", class: "activate", text: t("profiles.activate"), "aria-label": t("profiles.activateNamed", { name: p.name }),
                onclick: () => act(commands.activateProfile(version, p.name), "profiles.activated", { name: p.name }) }),
            el("button", { type: "button", class: "rename", text: t("profiles.rename"), "aria-label": t("profiles.renameNamed", { name: p.name }),
                onclick: () => rename(row, p.name) }),
            el("button", { type: "button", class: "delete", text: t("profiles.delete"), "aria-label": t("profiles.deleteNamed", { name: p.name }),
                onclick: async () => {
                    if (await confirmInPage(t("profiles.confirmDelete", { name: p.name })))
                        act(commands.deleteProfile(version, p.name), "profiles.deleted", { name: p.name });
                } }));
        list.appendChild(row);
    }
    renderRules();
}

// The "active" marks of the rows as they are, leaving the rest alone (a rename being typed stays).
function showActiveMarks() {
    for (const row of list.querySelectorAll("li[data-profile]")) {
        const name = row.querySelector(".name");
        if (!name)
            continue;
        const active = profiles.some((p) => p.active && p.name === row.dataset.profile);
        const mark = row.querySelector(".active");
        if (active && !mark)
            name.after(el("span", { class: "active", text: t("profiles.active") }));
        else if (!active && mark)
            mark.remove();
    }
}

// While a profile command runs and the lists load again after it, the body says so (data-busy): rules
// edited meanwhile would be replaced by the list loaded, and tests wait for the page to settle.
let running = 0;
async function act(command, doneKey, params) {
    running++;
    document.body.dataset.busy = "true";
    try {
        await bridge.request(command, { timeoutMs: 15000 });
        messages.show(t(doneKey, params));
    } catch (e) {
        // shown by the bridge, with the client's reason
    }
    try {
        await loadProfiles();
        await loadRules();
    } finally {
        if (--running === 0)
            delete document.body.dataset.busy;
    }
}

function rename(row, oldName) {
    const input = el("input", { type: "text", value: oldName, maxlength: 64, "aria-label": t("profiles.newName", { name: oldName }) });
    const problem = el("span", { class: "problem" });
    const ok = el("button", { type: "button", class: "primary", text: t("profiles.renameOk"), onclick: () => {
        const why = model.nameProblem(input.value);
        problem.textContent = why ? t(why) : "";
        if (!why)
            act(commands.renameProfile(version, oldName, input.value), "profiles.renamed", { name: input.value });
    } });
    const cancel = el("button", { type: "button", text: t("confirm.no"), onclick: renderProfiles });
    // Enter confirms the new name, Escape keeps the old one.
    input.addEventListener("keydown", (event) => {
        if (event.key === "Enter") {
            event.preventDefault();
            ok.click();
        } else if (event.key === "Escape") {
            event.preventDefault();
            renderProfiles();
        }
    });
    row.textContent = "";
    row.append(input, ok, cancel, problem);
    input.focus();
}

$("profile-save").addEventListener("click", () => {
    const name = nameInput.value;
    const why = model.nameProblem(name);
    if (why) {
        messages.show(t(why), "error");
        return;
    }
    act(commands.saveProfile(version, name), "profiles.saved", { name });
});

// Per-application rules: this device's rows; the others' rules are kept as they are.
async function loadRules() {
    allRules = model.parseRules(await bridge.request(commands.getProfileRules()).catch(() => "[]"));
    // The default rule (no program) comes first.
    myRules = allRules.filter((r) => r.Version === version).map((r) => ({ ...r }))
        .sort((a, b) => (a.program === "" ? 0 : 1) - (b.program === "" ? 0 : 1));
    renderRules();
}

function renderRules() {
    const table = $("rules");
    table.textContent = "";
    table.appendChild(el("tr", {}, el("th", { text: t("rules.program") }), el("th", { text: t("rules.profile") }), el("th")));
    if (!myRules.some((r) => r.program === ""))
        myRules.unshift({ program: "", Version: version, profile: "" });
    myRules.forEach((rule, i) => {
        const choice = select("rule-profile-" + i, [["", t("rules.nothing")], ...profiles.map((p) => [p.name, p.name])], rule.profile);
        // The first row is the default; a row whose program is not typed yet is the new program's.
        const isDefault = rule.program === "" && i === 0;
        const named = rule.program || (isDefault ? t("rules.default") : t("rules.newProgram"));
        choice.setAttribute("aria-label", t("rules.profileFor", { program: named }));
        choice.addEventListener("change", () => { rule.profile = choice.value; });
        let program;
        if (isDefault) {
            program = el("span", { text: t("rules.default") });
        } else {
            program = el("input", { type: "text", id: "rule-program-" + i, value: rule.program, placeholder: "firefox-esr",
                "aria-label": t("rules.program") });
            program.addEventListener("change", () => {
                rule.program = program.value.trim();
                const now = rule.program || t("rules.newProgram");
                choice.setAttribute("aria-label", t("rules.profileFor", { program: now }));
                remove.setAttribute("aria-label", t("rules.remove", { program: now }));
            });
        }
        const remove = el("button", { type: "button", text: "×", "aria-label": t("rules.remove", { program: named }),
            onclick: () => { myRules.splice(i, 1); renderRules(); } });
        table.appendChild(el("tr", {}, el("td", {}, program), el("td", {}, choice), el("td", {}, remove)));
    });
}

$("rules-add").addEventListener("click", () => {
    myRules.push({ program: "", Version: version, profile: profiles.length ? profiles[0].name : "" });
    renderRules();
    const inputs = $("rules").querySelectorAll("input");
    if (inputs.length)
        inputs[inputs.length - 1].focus();
});
$("rules-save").addEventListener("click", async () => {
    const named = myRules.filter((r, i) => i === 0 || r.program);
    const rules = model.mergeRules(allRules, version, named);
    try {
        await bridge.request(commands.setProfileRules(rules));
        result("rules-result", t("rules.saved"));
        await loadRules();
    } catch (e) {
        result("rules-result", reason(e), true);
    }
});

// Export and import through the client's backups/ folder; an import first shows what it would change.
let changesShown = false;
$("backup-export").addEventListener("click", async () => {
    try {
        await bridge.request(commands.backupDevice(version, $("backup-file").value.trim()), { timeoutMs: 30000 });
        result("backup-result", t("backup.exported", { file: $("backup-file").value.trim() }));
    } catch (e) {
        result("backup-result", reason(e), true);
    }
});
$("backup-diff").addEventListener("click", async () => {
    const table = $("backup-changes");
    table.hidden = true;
    $("backup-import").disabled = true;
    try {
        const changes = model.parseChanges(await bridge.request(commands.restoreDevice(version, $("backup-file").value.trim(),
            { dryRun: true }), { timeoutMs: 30000 }));
        table.textContent = "";
        table.appendChild(el("tr", {}, ...["backup.what", "backup.region", "backup.offset", "backup.old", "backup.new"]
            .map((k) => el("th", { text: t(k) }))));
        changes.forEach((c) => table.appendChild(el("tr", {}, el("td", { text: c.what }), el("td", { text: c.region }),
            el("td", { text: c.offset }), el("td", { text: c.old }), el("td", { text: c.new }))));
        table.hidden = !changes.length;
        result("backup-result", changes.length ? t("backup.changes", { count: changes.length }) : t("backup.same"));
        changesShown = true;
        $("backup-import").disabled = !changes.length;
    } catch (e) {
        result("backup-result", reason(e), true);
    }
});
$("backup-import").addEventListener("click", async () => {
    if (!changesShown)
        return;
    const restore = (confirm) => bridge.request(commands.restoreDevice(version, $("backup-file").value.trim(),
        { confirm }), { timeoutMs: 60000 });
    try {
        try {
            await restore(false);
        } catch (e) {
            // A file of the same model but another device asks first.
            if (!/serial/i.test(reason(e)) || !(await confirmInPage(t("backup.otherSerial"))))
                throw e;
            await restore(true);
        }
        result("backup-result", t("backup.imported"));
        $("backup-changes").hidden = true;
        $("backup-import").disabled = true;
        changesShown = false;
        await loadProfiles();
    } catch (e) {
        result("backup-result", reason(e), true);
    }
});
$("backup-file").addEventListener("input", () => { changesShown = false; $("backup-import").disabled = true; });

async function chooseDevice() {
    version = deviceSelect.value;
    $("backup-file").value = model.backupName(version);
    $("backup-changes").hidden = true;
    $("backup-import").disabled = true;
    await Promise.all([loadProfiles(), loadRules()]);
}

async function displayNote() {
    try {
        const report = JSON.parse(await bridge.request(commands.getDiagnostics(), { timeoutMs: 15000 }));
        const display = (report.Checks || []).find((c) => c.Name === "display");
        $("rules-display").textContent = display && display.Status !== "ok" ? t("rules.x11Only", { text: display.Text }) : "";
    } catch (e) {
        $("rules-display").textContent = "";
    }
}

async function start() {
    const devices = commands.parseDevices(await bridge.request(commands.getDevicesList()).catch(() => "[]"));
    deviceSelect.textContent = "";
    devices.forEach((d) => deviceSelect.appendChild(el("option", { value: d.Version, text: displayName(d) + " · " + d.Version })));
    const wanted = new URLSearchParams(location.search).get("v");
    if (wanted && devices.some((d) => d.Version === wanted))
        deviceSelect.value = wanted;
    $("profile-summary").textContent = devices.length ? t("profiles.summary") : t("profiles.noDevice");
    for (const id of ["profile-save", "backup-export", "backup-diff", "rules-add", "rules-save"])
        $(id).disabled = !devices.length;
    if (devices.length)
        await chooseDevice();
    document.body.dataset.readyAt = String(Math.round(performance.now()));
    document.body.dataset.ready = "true";
}

deviceSelect.addEventListener("change", chooseDevice);
bridge.on("DevicesChanged", () => start());
// A switch by the program in front (or another page) changed the device's active profile.
bridge.on("ProfileActivated", (args) => {
    if (args[0] !== version)
        return;
    const marked = model.markActive(profiles, args[1]);
    if (!marked)
        return loadProfiles();
    profiles = marked;
    showActiveMarks();
});
displayNote();
start();
