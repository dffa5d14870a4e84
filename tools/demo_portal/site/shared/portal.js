// What every page of the portal does once it has loaded.
//
// Links between the portal's hosts are written with the default port, so that
// they can be read straight from the pages. When the portal runs on another
// port (a test's, a developer's), they are moved to the port this page came
// from; nothing else in them changes.
(function () {
  'use strict';

  var DEFAULT_PORT = '18080';
  var PORTAL_LINK = /^(https?:\/\/[A-Za-z0-9.-]*\.?portal\.localhost):18080(?=[\/?#]|$)/;

  function samePort(url) {
    var port = location.port || (location.protocol === 'https:' ? '443' : '80');
    if (port === DEFAULT_PORT || !PORTAL_LINK.test(url))
      return url;
    var isDefault = (location.protocol === 'https:' && port === '443') ||
                    (location.protocol === 'http:' && port === '80');
    return url.replace(PORTAL_LINK, isDefault ? '$1' : '$1:' + port);
  }

  function movePorts(root) {
    var attrs = [['a[href]', 'href'], ['area[href]', 'href'], ['form[action]', 'action'],
                 ['[data-href]', 'data-href']];
    attrs.forEach(function (pair) {
      root.querySelectorAll(pair[0]).forEach(function (el) {
        var before = el.getAttribute(pair[1]);
        var after = samePort(before);
        if (after !== before)
          el.setAttribute(pair[1], after);
      });
    });
  }

  // The client installs NimCefWebInstance in its pages; an ordinary browser
  // has none, and the page says so instead of failing.
  function client() {
    return typeof window.NimCefWebInstance === 'object' && window.NimCefWebInstance &&
           typeof window.NimCefWebInstance.call === 'function' ? window.NimCefWebInstance : null;
  }

  function show(out, text, kind) {
    if (!out)
      return;
    out.textContent = text;  // Whatever comes back is text, never markup.
    out.className = 'out' + (kind ? ' ' + kind : '');
  }

  function describe(value) {
    if (value === null)
      return 'null';
    if (typeof value === 'string')
      return JSON.stringify(value);
    try {
      return JSON.stringify(value);
    } catch (e) {
      return String(value);
    }
  }

  var actions = {
    msgbox: function (el, out) {
      var api = client();
      if (!api) {
        show(out, '请在客户端中使用此功能（当前为普通浏览器）', 'warn');
        return;
      }
      try {
        api.call('ShowMessageBox', el.getAttribute('data-text') || 'hello', function (hasError, result) {
          show(out, (hasError ? '失败：' : '客户端回复：') + describe(result), hasError ? 'warn' : 'ok');
        });
        show(out, '已发送，等待客户端回复…');
      } catch (e) {
        show(out, '调用失败：' + (e && e.message ? e.message : String(e)), 'warn');
      }
    },
    alert: function (el, out) {
      var r = window.alert(el.getAttribute('data-text') || '来自页面的提示');
      show(out, 'alert 返回 ' + String(r), 'ok');
    },
    confirm: function (el, out) {
      var r = window.confirm(el.getAttribute('data-text') || '确定要继续吗？');
      show(out, 'confirm 返回 ' + String(r), 'ok');
    },
    prompt: function (el, out) {
      var r = window.prompt(el.getAttribute('data-text') || '请输入角色名：', '暮泽旅人');
      show(out, 'prompt 返回 ' + describe(r), 'ok');
    },
    open: function (el, out) {
      var w = window.open(el.getAttribute('data-href'), '_blank');
      show(out, 'window.open 返回 ' + (w ? '新窗口' : 'null'), 'ok');
    }
  };

  function wireActions(root) {
    root.querySelectorAll('[data-action]').forEach(function (el) {
      var act = actions[el.getAttribute('data-action')];
      if (!act)
        return;
      el.addEventListener('click', function (ev) {
        ev.preventDefault();
        var box = el.closest('[data-outbox]');
        act(el, box ? box.querySelector('.out') : null);
      });
    });
  }

  // Fills [data-query=KEY] elements with that query value (as text).
  function fillFromQuery(root) {
    var params = new URLSearchParams(location.search);
    root.querySelectorAll('[data-query]').forEach(function (el) {
      var value = params.get(el.getAttribute('data-query'));
      if (value)
        el.textContent = value;
    });
  }

  movePorts(document);
  wireActions(document);
  fillFromQuery(document);
  window.DuskmerePortal = { samePort: samePort, client: client };
})();
