// The game's scene: a mere at dusk (or under the moon), drawn anew every
// frame on one canvas, with the player's HUD in HTML above it.
(function () {
  'use strict';

  var night = document.body.getAttribute('data-scene') === 'night';

  // The HUD is the same on every page of the game but for the place, its
  // chatter and the way on. Fixed text only: what comes from outside is set
  // as text further down.
  var place = night ? {
    name: '月影湖',
    way: '<a class="btn" href="/wd/game.html">‹ 返回黄昏湖畔</a>',
    log: ['你来到了月影湖。月光下的湖面会浮现通往湖心岛的石径。', '雾川少侠：今晚湖心岛有月下钓鱼大赛！']
  } : {
    name: '黄昏湖畔',
    way: '<a class="btn" href="/wd/game2.html">前往月影湖 ›</a>',
    log: ['欢迎来到暮泽。夕阳落下前，记得去码头找渔夫老周。', '青萍客：求组钓鱼，湖心岛见～']
  };
  document.getElementById('hud').innerHTML =
      '<div class="hud panel player"><div class="avatar"></div><div>' +
      '<div class="name">暮泽旅人<em>Lv.42</em></div>' +
      '<div class="where">服务器 <span id="server">体验服</span></div>' +
      '<div class="bar hp"><i></i></div><div class="bar mp"><i></i></div></div></div>' +
      '<div class="hud place">' + place.name + '</div>' +
      '<div class="hud panel menu"><button class="btn" id="music">♪ 音乐</button>' +
      '<a class="btn" href="/wd/notice.html" target="_blank">活动</a>' + place.way + '</div>' +
      '<div class="hud panel log" data-outbox>' +
      '<p><b>[系统]</b> ' + place.log[0] + '</p><p><b>[世界]</b> ' + place.log[1] + '</p>' +
      '<p><b>[提示]</b> 按下「消息框」向客户端发送一条消息。</p>' +
      '<div class="tools"><button class="btn gold" data-action="msgbox" data-text="hello">消息框</button>' +
      '<button class="btn" data-action="open" data-href="/wd/notice.html">弹窗公告</button></div>' +
      '<div class="out">客户端消息会显示在这里</div></div>' +
      '<div class="hud panel skills">' +
      ['斩', '盾', '疾', '愈', '钓', '舟'].map(function (s, n) {
        return '<span>' + s + '<small>' + (n + 1) + '</small></span>';
      }).join('') + '</div>';

  var canvas = document.getElementById('scene');
  var ctx = canvas.getContext('2d');

  // A small seeded generator, so the scene is the same on every load.
  function random(seed) {
    return function () {
      seed = (seed + 0x6d2b79f5) | 0;
      var t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
      t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  }
  var rnd = random(night ? 7 : 3);

  var stars = [];
  for (var i = 0; i < 160; i++)
    stars.push({ x: rnd(), y: rnd() * 0.55, r: 0.4 + rnd() * 1.2, p: rnd() * 6.3, s: 0.5 + rnd() * 2 });
  var flies = [];
  for (var j = 0; j < 26; j++)
    flies.push({ x: rnd(), y: 0.6 + rnd() * 0.35, a: rnd() * 6.3, b: rnd() * 6.3, s: 0.2 + rnd() * 0.5 });
  var reeds = [];
  for (var k = 0; k < 34; k++) {
    var left = k < 17;
    reeds.push({ x: left ? rnd() * 0.22 : 0.8 + rnd() * 0.2, h: 0.12 + rnd() * 0.16, p: rnd() * 6.3 });
  }

  var palette = night ? {
    sky: ['#04051a', '#0d1236', '#1d2452', '#33386a'],
    hills: ['#1b2048', '#141835', '#0c0f24'],
    water: ['#1a1f47', '#070918'],
    light: '#dfe6ff',
    glow: 'rgba(190, 205, 255, ',
    fly: 'rgba(180, 255, 200, '
  } : {
    sky: ['#1b1640', '#4a2f6b', '#b85a78', '#f4a865'],
    hills: ['#5a3a6e', '#3b2652', '#23173a'],
    water: ['#6b3f6e', '#160f2c'],
    light: '#ffd9a0',
    glow: 'rgba(255, 190, 120, ',
    fly: 'rgba(255, 240, 150, '
  };

  var w = 0, h = 0, horizon = 0;
  function resize() {
    var ratio = window.devicePixelRatio || 1;
    w = canvas.clientWidth;
    h = canvas.clientHeight;
    canvas.width = Math.max(1, Math.round(w * ratio));
    canvas.height = Math.max(1, Math.round(h * ratio));
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    horizon = Math.round(h * 0.6);
  }
  window.addEventListener('resize', resize);
  resize();

  function ridge(layer, t) {
    var base = horizon - h * (0.05 + 0.07 * (2 - layer));
    var amp = h * (0.05 + 0.03 * (2 - layer));
    var drift = t * (4 + layer * 3);
    ctx.beginPath();
    ctx.moveTo(0, horizon);
    for (var x = 0; x <= w; x += 8) {
      var u = (x + drift) / w;
      var y = base - amp * (0.6 * Math.sin(u * (5 + layer * 2) + layer) +
                            0.3 * Math.sin(u * (13 + layer * 3) + 2 * layer) +
                            0.1 * Math.sin(u * 31 + layer));
      ctx.lineTo(x, y);
    }
    ctx.lineTo(w, horizon);
    ctx.closePath();
    ctx.fillStyle = palette.hills[layer];
    ctx.fill();
  }

  function draw(t) {
    var g = ctx.createLinearGradient(0, 0, 0, horizon);
    palette.sky.forEach(function (c, n) { g.addColorStop(n / (palette.sky.length - 1), c); });
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, w, horizon);

    stars.forEach(function (s) {
      var a = (night ? 0.9 : 0.55 - s.y) * (0.6 + 0.4 * Math.sin(t * s.s + s.p));
      if (a <= 0)
        return;
      ctx.globalAlpha = a;
      ctx.fillStyle = '#fff';
      ctx.beginPath();
      ctx.arc(s.x * w, s.y * horizon, s.r, 0, 6.283);
      ctx.fill();
    });
    ctx.globalAlpha = 1;

    // The sun sinking into the hills, or the moon above them.
    var cx = w * 0.62, cy = night ? horizon * 0.32 : horizon - h * 0.26, r = Math.max(18, h * 0.06);
    var halo = ctx.createRadialGradient(cx, cy, r * 0.5, cx, cy, r * 5);
    halo.addColorStop(0, palette.glow + '0.55)');
    halo.addColorStop(1, palette.glow + '0)');
    ctx.fillStyle = halo;
    ctx.fillRect(cx - r * 5, cy - r * 5, r * 10, Math.min(r * 10, horizon - cy + r * 5));
    ctx.fillStyle = palette.light;
    ctx.beginPath();
    ctx.arc(cx, cy, r, 0, 6.283);
    ctx.fill();
    if (night) {
      ctx.fillStyle = 'rgba(150, 160, 200, 0.25)';
      [[-0.3, -0.2, 0.22], [0.25, 0.15, 0.16], [-0.05, 0.35, 0.12]].forEach(function (c) {
        ctx.beginPath();
        ctx.arc(cx + c[0] * r, cy + c[1] * r, c[2] * r, 0, 6.283);
        ctx.fill();
      });
    }

    for (var layer = 0; layer < 3; layer++)
      ridge(layer, t);

    // Water, with the light's reflection broken by ripples.
    var water = ctx.createLinearGradient(0, horizon, 0, h);
    water.addColorStop(0, palette.water[0]);
    water.addColorStop(1, palette.water[1]);
    ctx.fillStyle = water;
    ctx.fillRect(0, horizon, w, h - horizon);
    for (var y = horizon + 2; y < h; y += 4) {
      var depth = (y - horizon) / (h - horizon);
      var half = r * (1.2 + depth * 2.5) * (0.7 + 0.3 * Math.sin(t * 1.7 + y * 0.15));
      var shift = Math.sin(t * 0.9 + y * 0.05) * 6 * depth;
      ctx.globalAlpha = 0.55 * (1 - depth * 0.8);
      ctx.fillStyle = palette.light;
      ctx.fillRect(cx - half + shift, y, half * 2, 1.5);
      ctx.globalAlpha = 0.12;
      ctx.fillStyle = '#ffffff';
      var len = 30 + 50 * depth;
      var x0 = ((y * 37 + t * (12 + depth * 20)) % (w + len)) - len;
      ctx.fillRect(x0, y, len, 1);
    }
    ctx.globalAlpha = 1;

    // A boat with a lantern crossing the mere.
    var period = 70;
    var bx = (((t + 28) % period) / period) * (w + 160) - 80;  // In view at the start.
    var by = horizon + (h - horizon) * 0.3 + Math.sin(t * 1.3) * 2;
    ctx.save();
    ctx.translate(bx, by);
    ctx.scale(Math.max(1, h / 600), Math.max(1, h / 600));  // Drawn for a 600-pixel view.
    ctx.rotate(Math.sin(t * 1.3 + 1) * 0.03);
    ctx.fillStyle = '#120c20';
    ctx.beginPath();
    ctx.moveTo(-34, 0);
    ctx.quadraticCurveTo(0, 14, 34, 0);
    ctx.lineTo(26, -3);
    ctx.lineTo(-28, -3);
    ctx.closePath();
    ctx.fill();
    ctx.fillRect(-2, -30, 2, 28);
    ctx.beginPath();
    ctx.arc(-8, -7, 5, Math.PI, 0);
    ctx.fill();
    var lamp = ctx.createRadialGradient(0, -32, 0, 0, -32, 26);
    lamp.addColorStop(0, 'rgba(255, 214, 140, 0.95)');
    lamp.addColorStop(0.15, 'rgba(255, 190, 110, 0.6)');
    lamp.addColorStop(1, 'rgba(255, 170, 90, 0)');
    ctx.fillStyle = lamp;
    ctx.fillRect(-26, -58, 52, 52);
    ctx.globalAlpha = 0.35;
    ctx.fillRect(-10, 8, 20, 24);
    ctx.restore();
    ctx.globalAlpha = 1;

    // Fireflies over the reeds.
    ctx.globalCompositeOperation = 'lighter';
    flies.forEach(function (f) {
      var fx = (f.x + 0.04 * Math.sin(t * f.s + f.a)) * w;
      var fy = (f.y + 0.03 * Math.sin(t * f.s * 1.3 + f.b)) * h;
      var a = 0.35 + 0.35 * Math.sin(t * 2 * f.s + f.b);
      var glow = ctx.createRadialGradient(fx, fy, 0, fx, fy, 9);
      glow.addColorStop(0, palette.fly + a + ')');
      glow.addColorStop(1, palette.fly + '0)');
      ctx.fillStyle = glow;
      ctx.fillRect(fx - 9, fy - 9, 18, 18);
    });
    ctx.globalCompositeOperation = 'source-over';

    // Reeds swaying at the near shore.
    ctx.strokeStyle = night ? '#05060f' : '#140c1e';
    ctx.lineCap = 'round';
    reeds.forEach(function (reed) {
      var x = reed.x * w, top = h - reed.h * h;
      var sway = Math.sin(t * 0.8 + reed.p) * 10;
      ctx.lineWidth = 2.5;
      ctx.beginPath();
      ctx.moveTo(x, h);
      ctx.quadraticCurveTo(x + sway * 0.3, (h + top) / 2, x + sway, top);
      ctx.stroke();
      ctx.lineWidth = 5;
      ctx.beginPath();
      ctx.moveTo(x + sway, top);
      ctx.lineTo(x + sway * 1.05, top + 14);
      ctx.stroke();
    });
  }

  var frames = 0;
  function frame(ms) {
    draw(ms / 1000);
    frames++;
    window.sceneFrames = frames;
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);

  // The server the player entered, from the title parts of the game address
  // ("...|first|second", percent-encoded GBK). Shown as text.
  function serverName() {
    var bar = location.href.indexOf('|');
    if (bar < 0)
      return '';
    var parts = location.href.slice(bar + 1).split('|');
    var decode = function (s) {
      try {
        var bytes = [];
        for (var n = 0; n < s.length; n++) {
          if (s[n] === '%' && /^[0-9a-fA-F]{2}$/.test(s.substr(n + 1, 2))) {
            bytes.push(parseInt(s.substr(n + 1, 2), 16));
            n += 2;
          } else {
            bytes.push(s.charCodeAt(n) & 0xff);
          }
        }
        return new TextDecoder('gbk').decode(new Uint8Array(bytes));
      } catch (e) {
        return '';
      }
    };
    var first = decode(parts[0]);
    var second = parts.length > 1 ? decode(parts.slice(1).join('|')) : first;
    return first + (second && second !== first ? ' · ' + second : '');
  }
  // The second page is reached without the title parts: it shows the server
  // the player entered on the first.
  var server = document.getElementById('server');
  var name = serverName();
  try {
    if (name)
      sessionStorage.setItem('dskm.server', name);
    else
      name = sessionStorage.getItem('dskm.server') || '';
  } catch (e) {
    // Storage may be off; the page then shows its default.
  }
  if (server && name)
    server.textContent = name;

  // Music: the page tries to start it; if the engine wants a gesture first,
  // the button says so.
  var bgm = document.getElementById('bgm');
  var music = document.getElementById('music');
  function showMusic(text) {
    music.textContent = text || (bgm.paused ? '♪ 音乐：关' : '♪ 音乐：开');
  }
  if (bgm && music) {
    bgm.volume = 0.6;
    bgm.addEventListener('play', function () { showMusic(); });
    bgm.addEventListener('pause', function () { showMusic(); });
    bgm.addEventListener('error', function () { showMusic('♪ 音乐不可用'); });
    music.addEventListener('click', function () {
      if (bgm.paused) {
        var p = bgm.play();
        if (p && p.catch)
          p.catch(function () { showMusic('♪ 音乐不可用'); });
      } else {
        bgm.pause();
      }
    });
    // Without a gesture the engine may refuse to start sound; the player's
    // first click or key anywhere starts it then.
    var startOnGesture = function (ev) {
      document.removeEventListener('pointerdown', startOnGesture, true);
      document.removeEventListener('keydown', startOnGesture, true);
      if (bgm.paused && ev.target !== music)
        bgm.play().catch(function () { showMusic('♪ 音乐不可用'); });
    };
    var started = bgm.play();
    if (started && started.catch) {
      started.catch(function () {
        showMusic('♪ 点击开启音乐');
        document.addEventListener('pointerdown', startOnGesture, true);
        document.addEventListener('keydown', startOnGesture, true);
      });
    }
    showMusic();
  }
})();
