# The README's two commands: `make run` and `make test`.
PACKAGES := build-essential cmake pkg-config libsdl2-dev libx11-dev libxcb1-dev libopenmpt-dev liblzo2-dev libpng-dev \
            libfreetype-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth python3-lzo kbd \
            fonts-dejavu-core fonts-liberation console-setup-linux xdotool libvorbis-dev libasound2-dev chromium nodejs \
            clang libclang-rt-14-dev python3 librsvg2-bin dpkg-dev desktop-file-utils appstream man-db \
            libx11-dev x11-utils x11-apps openbox lintian xdg-utils shared-mime-info libfile-mimeinfo-perl
JOBS ?= $(shell nproc)

.PHONY: run test bench bench-window bench-export bench-library asan deps build clean fuzz soak deb web node \
        lighthouse lighthouse-edition lighthouse-live

run: build
	cd build/issue && ../jqreader $(ARGS)

# The web build comes first, so that its tests run too (about two minutes the first time, for
# the libraries; seconds after that).
test: build web node
	cd build && ctest --output-on-failure -j $(JOBS)

bench: build
	./build/bench/jqbench

# The web export's cost per page, on the sample issue and 999 pages more.
bench-export: build node
	bench/export_pages.sh build

# jqtool library on generated libraries of 10, 100 and 1,000 issues: build times, sizes, and a
# query's cost in headless Chromium (some minutes, 1 GB of scratch space).
bench-library: build node
	bench/library_scale.sh build

# The window's costs under a private Xvfb, beside SDL alone and DOSBox.
bench-window: build
	./build/bench/jqbench_window

asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

# The reader in a web browser: build-web/site/, static files for any web server (web/README.md).
# The native build gives the sample issue and the text font's generator; web/deps.sh the
# libraries for WebAssembly (installing emscripten when missing).
WEB_DEPS := $(CURDIR)/build-web/deps
web: build
	web/deps.sh $(WEB_DEPS)
	NODE_PATH=/usr/share/nodejs PKG_CONFIG_LIBDIR=$(WEB_DEPS)/lib/pkgconfig emcmake cmake -S . -B build-web/cmake \
	  -DJQ_WEB=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_FIND_ROOT_PATH=$(WEB_DEPS) \
	  -DJQ_FONT_GEN=$(CURDIR)/build/machine/font_gen -DJQ_SITE=$(CURDIR)/build-web/site \
	  -DJQ_SITE_ISSUE=$(CURDIR)/build/issue/jq_ruvo.dat >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build build-web/cmake -j $(JOBS)

# Lighthouse as a phone meets the web: the sample issue's web edition, every page on slow 4G (some
# four minutes; accessibility, best practices and SEO 100, performance 95 or more), and the live
# reader, five runs (about a minute; the medians: performance 90 or more, accessibility and best
# practices 100; web/README.md).
lighthouse: lighthouse-edition lighthouse-live
lighthouse-edition: build node
	rm -rf build/lighthouse
	build/jqtool export build/issue/jq_ruvo.dat build/lighthouse/site --pagefind node_modules/.bin/pagefind --audio-seconds 30
	node tests/system/browser/lighthouse_check.js --chromium $$(command -v chromium) --site build/lighthouse/site \
	  --lighthouse node_modules/.bin/lighthouse --out build/lighthouse/reports
lighthouse-live: web node
	node tests/system/web/lighthouse_check.js --site build-web/site --runs 5

# The Debian package of the install, build/jqreader_VERSION_ARCH.deb; lintian checks it when present.
deb: build
	cd build && cpack -G DEB
	@if command -v lintian >/dev/null; then lintian --pedantic -I build/jqreader_*.deb; fi

# The Node packages of package.json (Pagefind, axe-core, Lighthouse) in node_modules/, as the lock
# file pins them; again only when the lock file changed.
node: node_modules/.package-lock.json
node_modules/.package-lock.json: package.json package-lock.json | deps
	@command -v npm >/dev/null || { echo "npm is missing: install Node.js with npm"; exit 1; }
	npm ci --no-audit --no-fund --loglevel=error

# Installs the Debian packages that are missing (as root), or names the command that would.
deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:" $$missing; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null || exit 1; \
	  else \
	    echo "missing packages; run:"; echo "  sudo apt-get install $$missing"; exit 1; \
	  fi; \
	fi

# Fuzz targets (clang, libFuzzer, ASan and UBSan) in build-fuzz: each runs FUZZ_SECONDS on the
# seeds that make_seeds writes, the sample issue's documents, tunes and document sources. Every
# input has a budget: more than FUZZ_INPUT_SECONDS, an RSS over FUZZ_RSS_MB or one allocation
# over FUZZ_MALLOC_MB is reported as a crash is. The targets' own messages are not shown.
FUZZ_SECONDS ?= 30
FUZZ_INPUT_SECONDS ?= 10
FUZZ_RSS_MB ?= 2048
FUZZ_MALLOC_MB ?= 512
FUZZ_TARGETS := archive document picture font xm script compiler check dump export_page png2btm truetype bdf build_state \
                library_list
FUZZ_FLAGS = -max_total_time=$(FUZZ_SECONDS) -timeout=$(FUZZ_INPUT_SECONDS) -rss_limit_mb=$(FUZZ_RSS_MB) \
             -malloc_limit_mb=$(FUZZ_MALLOC_MB) -close_fd_mask=3 -print_final_stats=1
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJQ_SANITIZE=ON \
	  -DJQ_FUZZ=ON -DJQ_TESTS=OFF -DJQ_BENCH=OFF >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets sample_issue
	rm -rf build-fuzz/seeds && build-fuzz/fuzz/make_seeds build-fuzz/seeds
	cp build-fuzz/issue/work/docs/*.jqa build-fuzz/seeds/document/
	for t in dump export_page; do mkdir -p build-fuzz/seeds/$$t && cp build-fuzz/seeds/document/* build-fuzz/seeds/$$t/; done
	cp issue/docs/*.txt build-fuzz/seeds/compiler/
	cp build-fuzz/issue/work/music/*.xm build-fuzz/seeds/xm/
	sed '1s/.*/jqbuild\t2\ttool/' build-fuzz/issue/work/state.txt > build-fuzz/seeds/build_state/sample
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$t && \
	  build-fuzz/fuzz/$${t}_fuzz $(FUZZ_FLAGS) \
	    -artifact_prefix=$(CURDIR)/build-fuzz/$$t- $(CURDIR)/build-fuzz/corpus/$$t $(CURDIR)/build-fuzz/seeds/$$t \
	    || exit 1; \
	done

# The reader under ASan and UBSan on the sample issue for SOAK_FRAMES frames of random input.
SOAK_FRAMES ?= 1000000
soak: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS) --target jqreader sample_issue
	rm -rf build-asan/soak
	python3 fuzz/soak.py build-asan/jqreader build-asan/issue --frames $(SOAK_FRAMES) --work build-asan/soak

# The WebAssembly libraries in build-web/deps stay: they take minutes to build (rm -rf build-web).
clean:
	rm -rf build build-asan build-web/cmake build-web/site
