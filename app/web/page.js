// The page around the preview: the sample files put in the module's folder
// before it starts, the user's files picked or dropped, the spells typed,
// the link that holds the state, and the exports. The window itself (the
// floor, the frame, the spell names, the keys) is the program's own.
"use strict";

const SampleFiles = ["player.bmp", "tile.bmp", "walker.png", "walker.json"];
const ImageKinds = /\.(bmp|png|gif|aseprite|ase)$/i;

var Module = {
    preRun: [() => {
        addRunDependency("samples");
        Promise.all(SampleFiles.map(async (name) => {
            const response = await fetch(name);
            if (!response.ok)
                throw new Error(name + ": " + response.status + " " + response.statusText);
            FS.writeFile(name, new Uint8Array(await response.arrayBuffer()));
        })).then(() => removeRunDependency("samples"), (error) => {
            document.getElementById("loading").textContent = "The sample files could not be read: " + error.message;
        });
    }],
    postRun: [() => Page.start()],
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
};

const Page = {
    // The module's answer to a call that returns text.
    text(pointer) { return UTF8ToString(pointer); },

    call(name, ...args) {
        const result = Module["_" + name](...args.map((arg) => typeof arg === "string" ? this.string(arg) : arg));
        this.freeStrings();
        return result;
    },

    strings: [],
    string(text) {
        const size = lengthBytesUTF8(text) + 1;
        const pointer = Module._malloc(size);
        stringToUTF8(text, pointer, size);
        this.strings.push(pointer);
        return pointer;
    },
    freeStrings() {
        for (const pointer of this.strings)
            Module._free(pointer);
        this.strings = [];
    },

    start() {
        document.getElementById("loading")?.remove();
        this.watchFiles();
        this.watchSpellsText();
        this.watchExports();
        document.querySelector("#error form").addEventListener("submit", () => {
            document.querySelector("#error .messages").replaceChildren();
        });
        this.current = location.hash;
        window.addEventListener("hashchange", () => this.openLink());
        // The link is followed once the form has drawn its first frame.
        setTimeout(() => this.openLink(), 0);
        // While paused, the link says what the window shows.
        for (const kind of ["keydown", "click"])
            document.addEventListener(kind, () => setTimeout(() => this.keepLinkCurrent(), 0));
        setInterval(() => this.keepLinkCurrent(), 250);
        document.body.dataset.ready = "true";
    },

    // #spell=NAME&tick=N: the spell from a fresh start, paused at tick N.
    openLink() {
        this.current = location.hash;
        const link = new URLSearchParams(location.hash.slice(1));
        const spell = link.get("spell");
        if (spell === null)
            return;
        const tick = Math.max(0, Math.min(9999, parseInt(link.get("tick") ?? "0", 10) || 0));
        if (!this.call("page_open_link", spell, tick)) {
            // Not listed (yet): a spells file's spell needs its file first.
            this.pendingLink = location.hash;
            return;
        }
        this.pendingLink = null;
        document.body.dataset.opened = location.hash; // what the window shows now
        this.keepLinkCurrent();
    },

    // A hash the page has not opened yet (its hashchange still to come)
    // is left alone.
    keepLinkCurrent() {
        const spell = this.text(this.call("page_paused_spell"));
        if (!spell || location.hash !== this.current)
            return;
        const hash = "#spell=" + encodeURIComponent(spell) + "&tick=" + this.call("page_paused_tick");
        if (location.hash !== hash)
            history.replaceState(null, "", hash);
        this.current = location.hash;
    },

    // A file the user gave, in the module's folder under its own name.
    async writeFile(file) {
        const name = file.name.split(/[\\/]/).pop();
        if (!name || name === "." || name === "..")
            throw new Error("a file needs a name");
        FS.writeFile(name, new Uint8Array(await file.arrayBuffer()));
        return name;
    },

    async useSpriteFiles(files) {
        let image = null;
        for (const file of files) {
            const name = await this.writeFile(file);
            if (ImageKinds.test(name) && !image)
                image = name;
            else if (!ImageKinds.test(name))
                this.call("kestrin_file_changed", name); // a sheet's data beside the sprite
        }
        if (image)
            this.call("page_use_sprite", image);
        this.retryLink();
    },

    async useTile(file) { this.call("page_use_tile", await this.writeFile(file)); },

    async useSpellsFile(file) {
        const name = await this.writeFile(file);
        document.getElementById("spells-text").value = FS.readFile(name, { encoding: "utf8" });
        this.showSpellsMistake();
        this.call("page_use_spells", name);
        this.retryLink();
    },

    retryLink() {
        if (this.pendingLink && this.pendingLink === location.hash)
            setTimeout(() => this.openLink(), 0);
    },

    watchFiles() {
        const picked = (id, use) => document.getElementById(id).addEventListener("change", (event) => {
            if (event.target.files.length)
                use(event.target.files).catch((error) => console.error(error));
            event.target.value = "";
        });
        picked("sprite", (files) => this.useSpriteFiles([...files]));
        picked("tile", (files) => this.useTile(files[0]));
        picked("spells", (files) => this.useSpellsFile(files[0]));
        // A drop on "Tile" is the tile; anywhere else a spells file or the sprite.
        const tile = document.getElementById("tile-pick");
        for (const [target, onto] of [[tile, "tile"], [document.body, "page"]]) {
            target.addEventListener("dragover", (event) => {
                event.preventDefault();
                target.classList.add("drop-target");
            });
            target.addEventListener("dragleave", () => target.classList.remove("drop-target"));
            target.addEventListener("drop", (event) => {
                event.preventDefault();
                event.stopPropagation();
                target.classList.remove("drop-target");
                this.dropped([...event.dataTransfer.files], onto).catch((error) => console.error(error));
            });
        }
    },

    async dropped(files, onto) {
        if (onto === "tile") {
            if (files.length)
                await this.useTile(files[0]);
            return;
        }
        const spells = files.filter((file) => /\.toml$/i.test(file.name));
        const sprite = files.filter((file) => !/\.toml$/i.test(file.name));
        for (const file of spells)
            await this.useSpellsFile(file);
        if (sprite.length)
            await this.useSpriteFiles(sprite);
    },

    // The text is read again once typing pauses: a mistake shows beside
    // it and the last good spells stay; good spells go to the window.
    watchSpellsText() {
        const text = document.getElementById("spells-text");
        let pause = 0;
        text.addEventListener("input", () => {
            clearTimeout(pause);
            pause = setTimeout(() => this.spellsTyped(), 400);
        });
        document.getElementById("sample-spells").addEventListener("click", async () => {
            const response = await fetch("spells.toml");
            text.value = await response.text();
            this.spellsTyped();
        });
    },

    showSpellsMistake() {
        const mistake = this.text(this.call("page_check_spells", document.getElementById("spells-text").value));
        document.getElementById("spells-error").textContent = mistake;
        return mistake;
    },

    spellsTyped() {
        if (this.showSpellsMistake())
            return;
        const name = this.text(this.call("page_spells_file"));
        FS.writeFile(name, document.getElementById("spells-text").value);
        this.call("page_use_spells", name);
        this.retryLink();
    },

    watchExports() {
        const kinds = { "export-gif": [".gif"], "export-webp": [".webp"], "export-sheet": [".png", ".json"] };
        for (const [id, extensions] of Object.entries(kinds))
            document.getElementById(id).addEventListener("click", () => this.exportAs(extensions).catch((error) => {
                document.getElementById("export-status").textContent = String(error);
            }));
    },

    // What spell-frames writes for the selected spell, downloaded.
    async exportAs(extensions) {
        const status = document.getElementById("export-status");
        status.textContent = "Rendering…";
        // The status shows before the render, which holds the page until done.
        await new Promise((shown) => requestAnimationFrame(() => setTimeout(shown, 0)));
        const spell = this.text(this.call("page_selected_spell"));
        const base = (spell || "spell").replace(/[^A-Za-z0-9 _.-]/g, "_").replace(/^\.+/, "_");
        const names = extensions.map((extension) => base + extension);
        try {
            FS.mkdir("/export");
        } catch (error) {
            // there already
        }
        const ticks = parseInt(document.getElementById("export-ticks").value, 10) || 0;
        const error = this.text(this.call("page_export", "/export/" + names[0], names[1] ? "/export/" + names[1] : "", ticks));
        if (error) {
            status.textContent = error;
            return;
        }
        for (const name of names) {
            const bytes = FS.readFile("/export/" + name);
            const link = document.createElement("a");
            link.href = URL.createObjectURL(new Blob([bytes]));
            link.download = name;
            document.body.appendChild(link);
            link.click();
            link.remove();
            setTimeout(() => URL.revokeObjectURL(link.href), 60000);
            FS.unlink("/export/" + name);
        }
        status.textContent = "Saved " + names.join(" and ") + ".";
    },
};
