// The page's list of regions: each with its name, kind, length and mean;
// one selected at a time is the region on the image, edited as any other;
// rename, delete, typed coordinates, freehand lines (thinned to a path), the
// others' curves overlaid on the plot, and ROI files saved and opened through
// the server (/api/rois/save, /api/rois/open: .zip, .roi, GeoJSON).
// window.vyrRegions exposes the list for tests.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const OVERLAY_COLOURS = ['#e377c2', '#17becf', '#bcbd22', '#8c564b', '#9467bd', '#ff7f0e'];
  const list = []; // { name, kind, points, width, stats, profile }
  let selected = -1;

  const short = (v) => (v === null || v === undefined ? 'n/a' : String(Number(Number(v).toPrecision(6))));
  const pts = (points) => points.flat().join(',');

  function post(params) {
    const body = new URLSearchParams();
    for (const [k, v] of params) body.append(k, v);
    return new Blob([body.toString()], { type: 'text/plain' });
  }

  // The profile request of a listed region.
  function requestOf(entry) {
    const params = { kind: entry.kind, pts: pts(entry.points) };
    if (entry.width > 1) params.width = String(entry.width);
    return params;
  }

  function render() {
    const body = $('regionList').tBodies[0];
    body.replaceChildren(...list.map((entry, i) => {
      const row = document.createElement('tr');
      row.className = i === selected ? 'selected' : '';
      const stats = entry.stats;
      const unit = stats ? ' ' + stats.unit : '';
      for (const text of [entry.name, entry.kind, stats ? short(stats.length) + unit : '',
        stats ? stats.mean.map(short).join(' / ') : '']) {
        const cell = document.createElement('td');
        cell.textContent = text;
        row.appendChild(cell);
      }
      row.addEventListener('click', () => select(i));
      return row;
    }));
    $('regionName').value = selected >= 0 ? list[selected].name : '';
    $('regionName').disabled = selected < 0;
    window.vyrView.redraw();
  }

  function statsOf(shown) {
    const stats = shown.profile.stats;
    if (!stats) return null;
    return { length: stats.length, mean: stats.mean, unit: shown.profile.calibration ? shown.profile.calibration.unit : 'pixels' };
  }

  function select(i) {
    selected = i;
    const entry = list[i];
    render();
    window.vyrView.setRegion(entry.kind, entry.points);
  }

  // The region on the image belongs to the selected entry: its edits and
  // profiles update it.
  document.addEventListener('vyr:profile', (e) => {
    const shown = e.detail;
    const region = window.vyrView.region();
    $('typedPoints').value = pts(region.points);
    if (selected < 0 || !shown) return;
    const entry = list[selected];
    // A reply for points since replaced (another entry selected) is not its.
    if (shown.params.kind !== region.kind || shown.params.pts !== pts(region.points)) return;
    entry.kind = shown.params.kind;
    entry.points = shown.params.pts.split(',').map(Number).reduce((acc, v, k) => {
      if (k % 2 === 0) acc.push([v]); else acc[acc.length - 1].push(v);
      return acc;
    }, []);
    entry.width = Number(shown.params.width || 1);
    entry.stats = statsOf(shown);
    entry.profile = null;
    render();
    refreshOverlay();
  });

  $('keepRegion').addEventListener('click', () => {
    const params = window.vyrView.params();
    if (!params) {
      window.vyrView.setStatus('place the region first', true);
      return;
    }
    const region = window.vyrView.region();
    const shown = window.vyrLastProfile;
    const current = shown && shown.params.pts === params.pts && shown.params.kind === params.kind;
    let n = list.length + 1;
    while (list.some((e) => e.name === region.kind + ' ' + n)) n++;
    list.push({ name: region.kind + ' ' + n, kind: region.kind, points: region.points,
      width: Number(params.width || 1), stats: current ? statsOf(shown) : null, profile: null });
    selected = list.length - 1;
    render();
  });

  $('newRegion').addEventListener('click', () => {
    selected = -1;
    window.vyrView.clear();
    render();
  });

  $('deleteRegion').addEventListener('click', () => {
    if (selected < 0) return;
    list.splice(selected, 1);
    selected = -1;
    window.vyrView.clear();
    render();
  });

  $('regionName').addEventListener('change', () => {
    const name = $('regionName').value.trim();
    if (selected >= 0 && name) {
      list[selected].name = name;
      render();
    }
  });

  // Typed coordinates: x0,y0,x1,y1,... for the region of the current tool.
  $('typedPoints').addEventListener('change', () => {
    const values = $('typedPoints').value.split(/[\s,;]+/).filter((t) => t !== '').map(Number);
    if (values.length < 4 || values.length % 2 !== 0 || !values.every(Number.isInteger)) {
      window.vyrView.setStatus('points: whole x,y pairs, at least two', true);
      return;
    }
    const points = [];
    for (let k = 0; k < values.length; k += 2) points.push([values[k], values[k + 1]]);
    window.vyrView.setRegion(window.vyrView.region().kind, points);
  });

  // ---- the other regions on the image and the plot ------------------------

  window.vyrDrawRegions = (ctx, toScreen) => {
    list.forEach((entry, i) => {
      if (i === selected) return;
      ctx.beginPath();
      if (entry.kind === 'circle') {
        const [c, rim] = entry.points;
        const [x, y] = toScreen(c[0], c[1]);
        const [rx, ry] = toScreen(rim[0], rim[1]);
        ctx.arc(x, y, Math.hypot(rx - x, ry - y), 0, 2 * Math.PI);
      } else {
        entry.points.forEach(([px, py], k) => {
          const [x, y] = toScreen(px, py);
          if (k === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y);
        });
      }
      ctx.strokeStyle = $('overlayRegions').checked ? OVERLAY_COLOURS[i % OVERLAY_COLOURS.length] : 'rgba(0, 230, 255, 0.7)';
      ctx.lineWidth = 1.25;
      ctx.stroke();
      const [lx, ly] = toScreen(entry.points[0][0], entry.points[0][1]);
      ctx.fillStyle = 'rgba(0, 230, 255, 0.9)';
      ctx.font = '11px "DejaVu Sans", sans-serif';
      ctx.fillText(entry.name, lx + 6, ly - 6);
    });
  };

  window.vyrPlotRegions = (ctx, f) => {
    if (!$('overlayRegions').checked) return;
    list.forEach((entry, i) => {
      if (i === selected || !entry.profile) return;
      ctx.strokeStyle = OVERLAY_COLOURS[i % OVERLAY_COLOURS.length];
      ctx.lineWidth = 1.25;
      ctx.setLineDash([5, 3]);
      ctx.beginPath();
      let open = false;
      for (const s of entry.profile.samples) {
        const v = Array.isArray(s.values[0]) ? null : s.values[0];
        if (v === null || !s.inside || (f.y.log && !(v > 0))) {
          open = false;
        } else if (open) {
          ctx.lineTo(f.px(s.distance), f.py(v));
        } else {
          ctx.moveTo(f.px(s.distance), f.py(v));
          open = true;
        }
      }
      ctx.stroke();
      ctx.setLineDash([]);
    });
  };

  function refreshOverlay() {
    if (!$('overlayRegions').checked) return;
    const wanted = list.filter((entry, i) => i !== selected && !entry.profile);
    Promise.all(wanted.map((entry) => fetch(window.vyrView.url('/api/profile'),
      { method: 'POST', body: post(Object.entries(requestOf(entry))) })
      .then((res) => (res.ok ? res.json() : null))
      .then((reply) => {
        if (reply) {
          entry.profile = reply.profile;
          entry.stats = statsOf({ profile: reply.profile });
        }
      }))).then(() => {
      render();
      document.body.dataset.overlaid = String(list.filter((e) => e.profile).length);
    });
  }
  $('overlayRegions').addEventListener('change', () => {
    refreshOverlay();
    window.vyrView.redraw();
  });

  // ---- freehand lines -----------------------------------------------------

  // Douglas–Peucker: the fewest vertices within `tolerance` pixels of the
  // line drawn.
  function thin(points, tolerance) {
    if (points.length <= 2) return points;
    const keep = new Uint8Array(points.length);
    keep[0] = keep[points.length - 1] = 1;
    const stack = [[0, points.length - 1]];
    while (stack.length) {
      const [a, b] = stack.pop();
      const [ax, ay] = points[a];
      const [bx, by] = points[b];
      const len = Math.hypot(bx - ax, by - ay);
      let far = -1;
      let farDistance = tolerance;
      for (let k = a + 1; k < b; k++) {
        const [px, py] = points[k];
        const d = len > 0 ? Math.abs((bx - ax) * (ay - py) - (ax - px) * (by - ay)) / len : Math.hypot(px - ax, py - ay);
        if (d > farDistance) {
          far = k;
          farDistance = d;
        }
      }
      if (far >= 0) {
        keep[far] = 1;
        stack.push([a, far], [far, b]);
      }
    }
    return points.filter((_, k) => keep[k]);
  }

  const imageCanvas = $('image');
  let drawing = null;
  imageCanvas.addEventListener('mousedown', (e) => {
    if (!$('freehand').checked || e.button !== 0) return;
    e.stopImmediatePropagation();
    e.preventDefault();
    drawing = [window.vyrView.clientToImage(e.clientX, e.clientY)];
  }, { capture: true });
  window.addEventListener('mousemove', (e) => {
    if (drawing) drawing.push(window.vyrView.clientToImage(e.clientX, e.clientY));
  }, { capture: true });
  window.addEventListener('mouseup', (e) => {
    if (!drawing) return;
    e.stopImmediatePropagation();
    const rounded = [];
    for (const [x, y] of drawing) {
      const p = [Math.round(x), Math.round(y)];
      const last = rounded[rounded.length - 1];
      if (!last || last[0] !== p[0] || last[1] !== p[1]) rounded.push(p);
    }
    drawing = null;
    const limit = (window.vyrView.info() && window.vyrView.info().limits.pathPoints) || 4000;
    const points = thin(rounded, 0.75).slice(0, limit);
    if (points.length >= 2) window.vyrView.setRegion('path', points);
  }, { capture: true });

  // ---- ROI files ---------------------------------------------------------

  function regionsToSave() {
    const entries = list.length ? list : [];
    if (!entries.length && window.vyrView.params()) {
      const region = window.vyrView.region();
      entries.push({ name: region.kind, kind: region.kind, points: region.points, width: 1 });
    }
    return entries.map((e) => ['roi', e.kind + '|' + e.width + '|' + pts(e.points) + '|' + e.name]);
  }

  // The file's bytes and name, as the server writes them.
  function saveBytes(format) {
    const rois = regionsToSave();
    if (!rois.length) return Promise.reject(new Error('no region to save'));
    return fetch(window.vyrView.url('/api/rois/save'), { method: 'POST', body: post([...rois, ['format', format]]) })
      .then(async (res) => {
        if (!res.ok) throw new Error((await res.text()).trim());
        return { name: window.vyrView.replyName(res, 'rois.' + format), blob: await res.blob() };
      });
  }

  $('saveRois').addEventListener('click', () => {
    saveBytes($('roiFormat').value)
      .then(({ name, blob }) => {
        window.vyrView.saveBlob(blob, name);
        window.vyrView.setStatus('saved ' + name, false);
      })
      .catch((err) => window.vyrView.setStatus(err.message, true));
  });

  function openBytes(bytes) {
    return fetch(window.vyrView.url('/api/rois/open'), {
      method: 'POST', body: new Blob([bytes], { type: 'application/octet-stream' }),
    }).then(async (res) => {
      const text = await res.text();
      if (!res.ok) throw new Error(text.trim());
      const reply = JSON.parse(text);
      for (const r of reply.regions) {
        const values = r.pts.split(',').map(Number);
        const points = [];
        for (let k = 0; k < values.length; k += 2) points.push([values[k], values[k + 1]]);
        list.push({ name: r.name || r.kind + ' ' + (list.length + 1), kind: r.kind, points, width: r.width, stats: null, profile: null });
      }
      window.vyrView.setStatus('opened ' + reply.regions.length + ' regions' +
        (reply.refused.length ? '; left out: ' + reply.refused.join('; ') : ''), reply.refused.length > 0);
      render();
      if (list.length) select(list.length - reply.regions.length);
      return reply;
    });
  }

  $('openRois').addEventListener('change', () => {
    const file = $('openRois').files[0];
    if (!file) return;
    file.arrayBuffer().then(openBytes)
      .catch((err) => window.vyrView.setStatus(err.message, true))
      .finally(() => { $('openRois').value = ''; });
  });

  window.vyrRegions = {
    list: () => list.map((e) => ({ name: e.name, kind: e.kind, points: e.points, width: e.width, stats: e.stats })),
    selected: () => selected,
    select,
    saveBytes,
    clear() {
      list.length = 0;
      selected = -1;
      window.vyrView.clear();
      render();
    },
  };
})();
